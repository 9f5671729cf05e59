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
    // A refusal of what was asked rather than a failure: its message says all, and is shown
    // without the fixed text a window puts before a failure's.
    bool isRefusal() const { return m_refusal; }

protected:
    void setRefusal(bool refusal) { m_refusal = refusal; }

private:
    QString m_message;
    QByteArray m_what;
    bool m_refusal = false;
};

// The text of any error: an Error's own message, else what() of a foreign one (the library's,
// the standard library's).
inline QString errorMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// Whether the error is a refusal, shown by its own message alone.
inline bool isRefusal(const std::exception &error)
{
    const auto *own = dynamic_cast<const Error *>(&error);
    return own && own->isRefusal();
}

// Our own line, then the system's own text (a library's, LibreOffice's) on a line of its own.
inline QString withSystemText(const QString &ours, const QString &systemText)
{
    return systemText.isEmpty() ? ours : ours + QLatin1Char('\n') + systemText;
}

} // namespace platform
