#pragma once

#include <QString>

#include <functional>

namespace platform {

// Hands a file to the desktop's handler for its type; false when none took it.
using DocumentOpener = std::function<bool(const QString &path)>;

bool openDocument(const QString &path);
// Replaces the handler (tests record instead); an empty one restores the desktop's.
void setDocumentOpener(DocumentOpener opener);

// Files the desktop would run rather than open (an executable bit, or a type that is a program
// or a script on some desktop): never handed over from a stored link.
bool isRunnableFile(const QString &path);

} // namespace platform
