#include "platform/opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {

DocumentOpener &current()
{
    static DocumentOpener instance;
    return instance;
}

} // namespace

bool openDocument(const QString &path)
{
    if (current())
        return current()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setDocumentOpener(DocumentOpener opener)
{
    current() = std::move(opener);
}

bool isRunnableFile(const QString &path)
{
    const QFileInfo info(path);
    static const QStringList runnable{QStringLiteral("desktop"),
                                      QStringLiteral("sh"),
                                      QStringLiteral("exe"),
                                      QStringLiteral("bat"),
                                      QStringLiteral("cmd"),
                                      QStringLiteral("com"),
                                      QStringLiteral("msi"),
                                      QStringLiteral("lnk"),
                                      QStringLiteral("js"),
                                      QStringLiteral("vbs"),
                                      QStringLiteral("ps1"),
                                      QStringLiteral("jar")};
    return info.isExecutable() || runnable.contains(info.suffix().toLower());
}

} // namespace platform
