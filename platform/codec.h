#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The database's and the system's 8-bit text is Windows-1257 (Baltic).
QString fromWin1257(const QByteArray &bytes);
QString fromWin1257(const char *data, qsizetype size);
QByteArray toWin1257(const QString &text);

} // namespace platform
