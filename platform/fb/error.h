#pragma once

#include "platform/error.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace fb {

// Every database failure: carries Firebird's own message text (the formatted status vector),
// which windows show after their fixed text.
class DbError : public platform::Error
{
public:
    explicit DbError(QString message,
                     long gdsCode = 0,
                     int sqlCode = 0,
                     std::vector<long> allGdsCodes = {})
        : platform::Error(std::move(message))
        , m_gdsCode(gdsCode)
        , m_sqlCode(sqlCode)
        , m_codes(std::move(allGdsCodes))
    {}
    long gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }
    // Whether the status vector holds this code anywhere (the first one is often a general
    // "I/O error" whose cause follows).
    bool hasGdsCode(long code) const
    {
        return code == m_gdsCode
               || std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
    }

    // The database file is open in another program's embedded engine, which locks it to itself.
    bool heldByAnotherProgram() const;
    // The server ended the connection, or the network to it failed.
    bool connectionLost() const;
    // A row of that key is there already, or another transaction has just written one.
    bool duplicateKey() const;
    // Another transaction holds the row this one tried to change.
    bool lockConflict() const;
    // The same failure told with another text.
    DbError withMessage(QString message) const;

    // The database's refusal of a row dated on a locked day, which it names; whatever door the
    // write came through, it is this one refusal.
    static DbError lockedDay(const QDate &day,
                             long gdsCode = 0,
                             int sqlCode = 0,
                             std::vector<long> allGdsCodes = {});
    // The locked day a refusal names; invalid for any other error.
    const QDate &lockedDayRefused() const { return m_lockedDay; }

private:
    long m_gdsCode;
    int m_sqlCode;
    std::vector<long> m_codes;
    QDate m_lockedDay;
};

// Text refused where a statement's values are bound: the connection's code page cannot hold these
// characters, and storing them would put a substitute in their place. Nothing of the statement
// ran. `parameter` is the statement's name for the value; a window names its own box instead.
class CodePageError : public DbError
{
public:
    CodePageError(QString parameter, QString characters);
    const QString &parameter() const { return m_parameter; }
    // Each character once, in the order of the text.
    const QString &characters() const { return m_characters; }

private:
    QString m_parameter;
    QString m_characters;
};

// A save refused because another workstation changed or deleted the row since it was read;
// nothing of it was written. `fields` are the columns found changed.
class StaleRowError : public DbError
{
public:
    StaleRowError(bool deleted, QStringList fields)
        : DbError(deleted ? QStringLiteral("Šo ierakstu pa to laiku ir izdzēsusi cita darbstacija, "
                                           "tāpēc izmaiņas netika saglabātas.")
                          : QStringLiteral("Šo ierakstu pa to laiku ir mainījusi cita darbstacija, "
                                           "tāpēc izmaiņas netika saglabātas. Ieraksts parādīts no "
                                           "jauna; pārbaudiet to un saglabājiet vēlreiz."))
        , m_deleted(deleted)
        , m_fields(std::move(fields))
    {}
    bool deleted() const { return m_deleted; }
    const QStringList &fields() const { return m_fields; }

private:
    bool m_deleted;
    QStringList m_fields;
};

} // namespace fb
