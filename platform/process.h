#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

// A child program run directly, never through a shell: each argument reaches it as it
// stands, blanks, quotes and "$" included. Secrets go in environment, which no process
// list shows, never in arguments.
struct ProcessRequest
{
    QString program; // a path ("\\" taken as a separator) or a name found on PATH
    QStringList arguments;
    QMap<QString, QString> environment; // set on top of childEnvironment()
    QString workingDirectory;           // empty: the current one
    QByteArray input;                   // written to its standard input, which is then closed
    int timeoutMs = -1;                 // -1: wait until it ends
    qint64 maxOutputBytes = -1;         // standard output beyond it stops the child; -1: no bound
    bool privateFiles = false;          // files it creates are readable by its user only
};

struct ProcessResult
{
    bool started = false;
    bool timedOut = false; // killed when the time ran out
    bool crashed = false;
    bool outputTooLarge = false; // stopped for writing more than maxOutputBytes
    int exitCode = -1;
    QByteArray output;      // standard output
    QByteArray errorOutput; // standard error
    QString errorText;      // why it did not start or did not end normally

    bool succeeded() const
    {
        return started && !timedOut && !crashed && !outputTooLarge && exitCode == 0;
    }
};

// This process's environment without what no child may see (the database user and password,
// ours and Firebird's ISC_USER and ISC_PASSWORD): a child gets a secret only where its request
// names it.
QProcessEnvironment childEnvironment();

// Runs the program and waits for it to end.
ProcessResult runProcess(const ProcessRequest &request);

} // namespace platform
