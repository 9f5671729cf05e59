#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

namespace reports::freereport {
class ReportStatement; // the free report's builder, reports/free/reportsql.cpp
}

namespace fb {

class Transaction;
#ifdef CORVANTIS_TEST_DOOR
struct SqlTestDoor; // tests/support/sqltestdoor.h
#endif

// The one rule for a name that reaches a statement at run time (a catalogue's table or column,
// a free-report dictionary's name): a regular identifier as the schema writes it, an upper-case
// letter and then upper-case letters, digits, "_" and "$", at most 31 characters (Firebird 3's
// limit); not a reserved word (NULL, CURRENT_USER, USER ...) and not a system name (RDB$...,
// MON$..., SEC$...), which name no table or column of the program's.
bool isPlainName(QStringView name);

// Splits an isql-style script into statements, each trimmed: ";" ends one, "SET TERM x ;" changes
// the terminator for trigger bodies, and comments and string literals are left alone.
QStringList splitScript(const QString &script);

// The text of a statement. The compiler makes one from string literals (the constructor runs at
// compile time) and from other such texts; a QString, a std::string or a buffer filled at run
// time does not build where a statement is taken. What is read or typed at run time travels as
// a parameter (":NAME"); the compiler holds that the text is made of the program's literals and
// of what the doors below give, each taking only what it is for:
// - table() and column(): a name the connected database's catalogue holds for a table of its own,
//   asked at run time; indexes(): the names it holds for such a table's indexes;
// - number(): a whole number (floating-point arguments do not compile);
// - assembled(): the free report's statement, whose key only a class of its builder's name can
//   make (below).
// listed() is no door: it picks one of the program's literals by a choice made at run time; the
// compiler does not hold its lists to whole names (one-letter literals, picked and joined, could
// spell any text). Tests and benches have their own door (tests/support/sqltestdoor.h), open only
// where CORVANTIS_TEST_DOOR is defined before this header is read; the build defines it for tests/
// and bench/ alone (a tests/ header defining it, in a product file, fails the layer check).
class Sql
{
public:
    Sql() = default;
    template<std::size_t N>
    consteval Sql(const char (&text)[N])
        : m_literal(text, N - 1)
    {
        // Reading the array is what makes a run-time buffer refused: only a constant can be read
        // here.
        if (text[N - 1] != '\0')
            throw "a statement's text is a string literal";
    }

    // A table or view of the connected database's own (not the system's) whose name is `name`
    // in upper case, when that is a plain name (isPlainName); none for anything else.
    static std::optional<Sql> table(Transaction &transaction, const QString &name);
    // A column of such a table (`table` is what table() gave), likewise.
    static std::optional<Sql>
    column(Transaction &transaction, const Sql &table, const QString &name);
    // The active indexes the catalogue holds for such a table (what table() gave), each named
    // under the identifier rule or as the engine names a constraint's index (RDB$PRIMARY12,
    // RDB$FOREIGN7, RDB$3); none for any other table. For SET STATISTICS INDEX.
    static QList<Sql> indexes(Transaction &transaction, const Sql &table);

    // A whole number: a size in DDL, a version, a constant of a select list, the number of a
    // parameter's or a savepoint's name. A value a statement compares or stores is a parameter.
    template<std::integral T>
    requires(!std::same_as<T, bool>) static Sql number(T value)
    {
        if constexpr (std::is_signed_v<T>)
            return made(QString::number(static_cast<qlonglong>(value)));
        else
            return made(QString::number(static_cast<qulonglong>(value)));
    }
    // A floating-point number would lose its fraction (12.75 would read 12): refused.
    template<std::floating_point T>
    static Sql number(T value) = delete;

    // What only a class named reports::freereport::ReportStatement can make, and only as it calls
    // assembled(): it cannot be copied, so no other class can pass one. That class is defined in
    // reports/free/reportsql.cpp; another of its name declared elsewhere would build (check-sql.sh
    // refuses the name written elsewhere, not one pasted together by the preprocessor).
    class AssemblyKey
    {
        AssemblyKey() = default;
        friend class reports::freereport::ReportStatement;

    public:
        AssemblyKey(const AssemblyKey &) = delete;
        AssemblyKey &operator=(const AssemblyKey &) = delete;
    };
    // The free report's statement; nothing is checked here. Its builder writes into it only the
    // names of dictionary rows, each held to the main database's catalogue and the password rule
    // when the dictionary is read (a heading names a dictionary and is never written), and
    // binds every typed value as a parameter.
    static Sql assembled(AssemblyKey key, const QString &statement);

    // The one of `names` (the program's own literals) whose text is `choice`; none when no
    // listed name is: a choice made at run time picks a name, it never becomes one.
    static std::optional<Sql> listed(const QString &choice, const QList<Sql> &names);

    static Sql join(const QList<Sql> &parts, const Sql &separator);

    QString text() const
    {
        return m_made ? m_joined : QString::fromUtf8(m_literal.data(), qsizetype(m_literal.size()));
    }
    bool isEmpty() const { return m_made ? m_joined.isEmpty() : m_literal.empty(); }

    Sql &operator+=(const Sql &other);
    friend Sql operator+(Sql left, const Sql &right)
    {
        left += right;
        return left;
    }
    friend bool operator==(const Sql &left, const Sql &right)
    {
        return left.text() == right.text();
    }

    // The operations the program needs, on its own texts only.
    Sql arg(const Sql &a) const;
    Sql arg(const Sql &a, const Sql &b) const;
    Sql arg(const Sql &a, const Sql &b, const Sql &c) const;
    Sql replaced(const Sql &before, const Sql &after) const;
    // The text after the first `part`; none when the text holds no `part`.
    std::optional<Sql> after(const Sql &part) const;
    // The statements of a script of the program's own, split as splitScript() splits.
    QList<Sql> statements() const;

private:
#ifdef CORVANTIS_TEST_DOOR
    // Where CORVANTIS_TEST_DOOR is not defined no type of that name is the statement's friend, so
    // a door a product file made itself does not build either.
    friend struct SqlTestDoor;
#endif
    static Sql made(QString text)
    {
        Sql s;
        s.m_joined = std::move(text);
        s.m_made = true;
        return s;
    }

    std::string_view m_literal{};
    QString m_joined{};
    bool m_made = false; // the text is m_joined, not the literal
};

} // namespace fb
