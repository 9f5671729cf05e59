/*
 * Reads the database user, password and attach timeout from the environment, using a built-in
 * value when a variable is unset or empty.
 */
#include "platform/fb/connectionsettings.h"

namespace fb {

namespace {

QString fromEnvironment(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

QString ConnectionSettings::user()
{
    return fromEnvironment("CORVANTIS_DB_USER", "SYSDBA");
}

QString ConnectionSettings::password()
{
    return fromEnvironment("CORVANTIS_DB_PASSWORD", "quillbent");
}

int ConnectionSettings::connectTimeout()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("CORVANTIS_DB_CONNECT_TIMEOUT", &ok);
    // A missing, non-numeric, zero or negative value gives 15 seconds.
    return ok && seconds > 0 ? seconds : 15;
}

} // namespace fb
