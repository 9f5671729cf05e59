#pragma once

#include <QString>

#include <functional>

namespace platform {

// Hands a file to the desktop's handler for its type; false when none took it.
using DocumentOpener = std::function<bool(const QString &path)>;

// On Linux through xdg-open, started with childEnvironment(): false when it is missing or says
// that nothing opened the file, or xdg-mime names no program for the type and xdg-open fails.
bool openDocument(const QString &path);
// Replaces the handler (tests record instead); an empty one restores the desktop's.
void setDocumentOpener(DocumentOpener opener);

// Files the desktop would run rather than open (an executable bit, or a type that is a program
// or a script on some desktop): never handed over from a stored link.
bool isRunnableFile(const QString &path);

} // namespace platform
