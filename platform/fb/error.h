#pragma once

#include "platform/error.h"

namespace fb {

// Every database failure: carries Firebird's own message text (the formatted status vector),
// which windows show after their fixed text.
class DbError : public platform::Error
{
public:
    explicit DbError(QString message, long gdsCode = 0, int sqlCode = 0)
        : platform::Error(std::move(message))
        , m_gdsCode(gdsCode)
        , m_sqlCode(sqlCode)
    {}
    long gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }

private:
    long m_gdsCode;
    int m_sqlCode;
};

} // namespace fb
