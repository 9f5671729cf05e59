/*
 * Points TZ at the local zone file when it is unset, then has the C library reload its zone.
 */
#include "platform/timezone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace platform {

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
        tzset();
    }
}

} // namespace platform
