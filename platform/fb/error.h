#pragma once

#include <QString>

#include <exception>

namespace fb {

// Every database failure: carries Firebird's own message text (the formatted status vector),
// which windows show after their fixed text.
class DbError : public std::exception
{
public:
    explicit DbError(QString message, long gdsCode = 0, int sqlCode = 0);
    const QString &message() const { return m_message; }
    long gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
    long m_gdsCode;
    int m_sqlCode;
};

} // namespace fb
