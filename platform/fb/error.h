#pragma once

#include "platform/error.h"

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
    // The same failure told with another text.
    DbError withMessage(QString message) const;

private:
    long m_gdsCode;
    int m_sqlCode;
    std::vector<long> m_codes;
};

} // namespace fb
