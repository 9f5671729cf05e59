#pragma once

#include "platform/process.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace core {

// A backup command as the settings keep it ("ArhPrepare", "ArhRestore"): the tool's path, quoted
// or not, then gbak's options. User and password never stay in it: they come from
// fb::ConnectionSettings and reach gbak through its environment.
struct GbakCommand
{
    QString tool;
    QStringList options;

    bool operator==(const GbakCommand &) const = default;

    // Reads a stored command; "-USER", "-PAS", "-PASSWORD" (any case, and "-PA" to "-PASSWORD")
    // and the value after each are dropped, so commands saved with them keep working.
    static GbakCommand parse(const QString &text);
    // The tool (quoted when it holds a blank) and the options, as the command box shows it.
    QString text() const;
};

// The options of a new command.
QStringList gbakBackupOptions();  // "-g", "-v"
QStringList gbakRestoreOptions(); // "-R", "-v"

// Only a tool named gbak (gbak.exe on Windows) that exists is ever run.
bool isGbakTool(const QString &path);

// The tool search: the command's own tool when it is gbak and exists; else /usr/bin/gbak, gbak
// beside the program, then the old default installation paths. Empty when none is found. The
// options stay; a command without options gets `defaultOptions`.
GbakCommand findGbakTool(const QString &storedCommand, const QStringList &defaultOptions);

// "Kur atrodas gbak.exe fails ?": the user points at the tool; its path, or empty when the dialog
// was cancelled or the file is not gbak.
QString askForGbakTool();

// The child process request for one gbak run: the options, then the paths, each an argument of
// its own; user and password in ISC_USER and ISC_PASSWORD; new files private to the user.
platform::ProcessRequest gbakRequest(const GbakCommand &command, const QStringList &paths);

// Runs gbak and waits; how the run went. Refuses a tool that isGbakTool rejects.
platform::ProcessResult runGbak(const GbakCommand &command, const QStringList &paths);

} // namespace core
