// A second workstation importing a worksheet, for the tests: connects, says "ready", waits for a
// line on its input, imports (a couple of milliseconds a row for painting the progress, as a
// window does), and says "done" followed by each message it showed, one a line (line breaks
// within one as "|"). When it has to wait for another workstation's import it says "waiting"
// first. An error ends it with 1 and the error's text.
// sheetworker PATH LIST SHEET [HOLD]
//   LIST: agents, clients, cases, contracts or journal ("Datu imports no XLS failiem"), or
//         clientlist (the client list's import)
//   HOLD: after that row it says "holding" and goes no further, the import still open, until it
//         is killed (a workstation that dies in the middle of its import)
#include "payments/sheetimport/sheetimport.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "reference/clients/import/clientimport.h"
#include "tests/tools/deskworker.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr std::chrono::milliseconds PaintTime{2};

// Said at once: the test waits for it.
void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

std::optional<payments::SheetList> sheetList(const QString &name)
{
    using payments::SheetList;
    const std::pair<const char *, SheetList> lists[] = {{"agents", SheetList::Agents},
                                                        {"clients", SheetList::Clients},
                                                        {"cases", SheetList::Cases},
                                                        {"contracts", SheetList::Contracts},
                                                        {"journal", SheetList::Journal}};
    for (const auto &[known, list] : lists)
        if (name == QLatin1String(known))
            return list;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 && args.size() != 4)
        return 2;
    const int hold = args.size() == 4 ? args[3].toInt() : 0;
    const std::optional<payments::SheetList> list = sheetList(args[1]);
    if (!list && args[1] != QLatin1String("clientlist"))
        return 2;
    KeepsMessages dialogs;
    platform::setDialogs(&dialogs);
    try {
        core::TMainFormDati session;
        connectAndWaitForGo(session, args[0]);
        // A desk paints its status or progress at each row, as the windows do.
        const auto paint = [hold](int done, int) {
            std::this_thread::sleep_for(PaintTime);
            if (done != hold)
                return;
            say("holding");
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        };
        bool waited = false;
        const auto waiting = [&waited] {
            if (!std::exchange(waited, true))
                say("waiting");
        };
        if (list) {
            payments::SheetListImport import(session);
            import.onProgress = paint;
            import.onWait = waiting;
            import.run(*list, args[2]);
        } else {
            reference::ClientSheetImport import(session);
            import.onProgress = paint;
            import.onWait = waiting;
            import.run(args[2]);
        }
        session.CORVANTIS_DB_TRAN.commit();
        std::puts("done");
        for (const QString &message : dialogs.messages)
            std::puts(QString(message).replace(QLatin1Char('\n'), QLatin1Char('|')).toUtf8());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", platform::errorMessage(e).toUtf8().constData());
        return 1;
    }
}
