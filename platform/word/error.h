#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace word {

// Every failure of the document layer: an unreadable or malformed document, a part or table
// element that does not exist, a refused save, LibreOffice failing or running too long.
class DocumentError : public std::exception
{
public:
    explicit DocumentError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace word
