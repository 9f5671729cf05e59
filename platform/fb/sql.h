#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <string_view>

namespace fb {

struct SqlTestDoor;

// The text of a statement. It is made only from string literals (checked by the compiler: the
// constructor runs at compile time) and from other such texts, so no value read or typed at run
// time can become part of a statement: values travel as parameters (":NAME"). The program's own
// names that a statement must name at run time pass one of the doors, easy to find: name() for a
// plain identifier, number() for a whole number, assembled() for the free report's statement.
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

    // A table, column, alias or parameter name: letters, digits, "_" and "$", starting with a
    // letter, as it stands (so the statement reads as if it were typed). Anything else throws
    // platform::Error.
    static Sql name(const QString &identifier);
    // A whole number, as the program's own constants put into DDL and select lists.
    static Sql number(qint64 value);
    // The free report's statement, which its builder assembles from the report dictionary's
    // names (each checked against the dictionary's catalogue) with every typed value a
    // parameter. Only that builder calls it; scripts/check-sql.sh holds it there.
    static Sql assembled(const QString &statement);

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

    // The same operations as QString's, on the program's own texts only.
    Sql arg(const Sql &a) const;
    Sql arg(const Sql &a, const Sql &b) const;
    Sql arg(const Sql &a, const Sql &b, const Sql &c) const;
    Sql mid(qsizetype position, qsizetype size = -1) const;
    Sql trimmed() const;
    Sql replaced(const Sql &before, const Sql &after) const;
    qsizetype indexOf(const Sql &part, qsizetype from = 0) const;

private:
    friend struct SqlTestDoor;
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
