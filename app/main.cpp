#include "app/startup.h"
#include "core/ui/guardedapplication.h"
#include "platform/endsignals.h"
#include "platform/memory.h"
#include "platform/timezone.h"

#include <clocale>

int main(int argc, char *argv[])
{
    // Before any thread starts: each inherits the signals held back.
    platform::holdEndSignals();
    platform::pinLocalTimeZone();
    platform::keepLargeBuffers();
    core::GuardedApplication application(argc, argv);
    // QApplication took the machine's locale for the C library too; C libraries (the workbook
    // writer) must print "1234.5" on a Latvian machine. Users see numbers through QLocale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Corvantis"));
    QApplication::setOrganizationName(QStringLiteral("OSTRELM"));
    return app::runStartup();
}
