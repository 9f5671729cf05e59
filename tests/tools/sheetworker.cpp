// A second workstation importing a worksheet, for the tests: connects, says "ready", waits for a
// line on its input, imports (a couple of milliseconds a row for painting the progress, as a
// window does), and says "done" followed by each message it showed, one a line (line breaks
// within one as "|"). An error ends it with 1 and the error's text.
// sheetworker PATH LIST SHEET
//   LIST: agents, clients, cases, contracts or journal ("Datu imports no XLS failiem"), or
//         clientlist (the client list's import)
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

namespace {

constexpr std::chrono::milliseconds PaintTime{2};

class KeepsMessages : public platform::Dialogs
{
public:
    QStringList messages;

protected:
    void showMessage(const QString &text, const QString &, platform::DialogIcon) override
    {
        messages << text;
    }
    bool askQuestion(const QString &, const QString &, platform::DefaultButton) override
    {
        return false;
    }
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }
};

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
    if (args.size() != 3)
        return 2;
    const std::optional<payments::SheetList> list = sheetList(args[1]);
    if (!list && args[1] != QLatin1String("clientlist"))
        return 2;
    KeepsMessages dialogs;
    platform::setDialogs(&dialogs);
    try {
        core::TMainFormDati session;
        connectAndWaitForGo(session, args[0]);
        // A desk paints its status or progress at each row, as the windows do.
        const auto paint = [](auto &&...) {
            std::this_thread::sleep_for(PaintTime);
        };
        if (list) {
            payments::SheetListImport import(session);
            import.onProgress = paint;
            import.run(*list, args[2]);
        } else {
            reference::ClientSheetImport import(session);
            import.onProgress = paint;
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
