#pragma once

#include <QString>

namespace fb {

// The database user and password every connection and every backup run uses. They come from the
// environment (CORVANTIS_DB_USER, CORVANTIS_DB_PASSWORD) and default to the system's own values.
// Never log, show or put them on a command line.
struct ConnectionSettings
{
    static QString user();
    static QString password();
    // Seconds an attach waits for a server that does not answer (CORVANTIS_DB_CONNECT_TIMEOUT,
    // default 15).
    static int connectTimeout();
};

} // namespace fb
