#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace platform {

// A failure with a text the user is shown; the layers derive their own kinds from it.
class Error : public std::exception
{
public:
    explicit Error(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace platform
