#pragma once

#include "platform/report/report.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace report {

// Layout files keep the system's extension but hold XML of our own: page, options, bands,
// groups and items, with no SQL and no scripts. Layouts of the old designer cannot be read.
inline constexpr const char *layoutExtension = ".QR2";
inline constexpr int layoutVersion = 1;

QByteArray layoutToXml(const Report &report);
// Throws report::Error for a file that is not such a layout, is newer than this program,
// or is damaged.
std::unique_ptr<Report> layoutFromXml(const QByteArray &xml);

void saveLayout(const Report &report, const QString &path);
std::unique_ptr<Report> loadLayout(const QString &path);

} // namespace report
