// A second workstation saving a bank statement, for the tests: connects, reads the statement
// (incoming entries as advances of payment type TYPE; CLIENTS is one client key for every line,
// or one for each line in the file's order, separated by ","), says "ready", waits for a line on
// its input, saves, and says how many lines it saved, skipped, found entered elsewhere and
// refused; then how long the save took ("ms N") and each refusal's reason ("refused ...").
// Every question is answered No.
// statementworker PATH STATEMENT CLIENTS TYPE [HOLD | ask]
//   HOLD: it says "waiting" first when it waits for another workstation's save; after that many
//         lines saved (0: never) it says "holding" and goes no further, the save still open,
//         until it is killed (a workstation that dies in the middle of its save)
//   ask: each question is said as "asked" and its first line, and answered by the next line on
//        its input ("yes" or anything else), as a person at the desk answers it when they will
#include "payments/statements/statementreaders.h"
#include "payments/statements/statementwriter.h"
#include "platform/dialogs.h"
#include "tests/tools/deskworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

class AnswersNo : public platform::Dialogs
{
public:
    bool asking = false;

protected:
    void showMessage(const QString &, const QString &, platform::DialogIcon) override {}
    bool askQuestion(const QString &text, const QString &, platform::DefaultButton) override
    {
        if (!asking)
            return false;
        std::printf("asked %s\n", text.section(QLatin1Char('\n'), 0, 0).toUtf8().constData());
        std::fflush(stdout);
        std::string answer;
        std::getline(std::cin, answer);
        return answer == "yes";
    }
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }
};

} // namespace

int main(int argc, char *argv[])
{
    using namespace payments::statements;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const bool asking = args.size() == 5 && args[4] == QStringLiteral("ask");
    const std::optional<int> hold
            = args.size() == 5 && !asking ? std::optional<int>(args[4].toInt()) : std::nullopt;
    AnswersNo dialogs;
    dialogs.asking = asking;
    platform::setDialogs(&dialogs);
    try {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly))
            return 3;
        const QStringList clients = args[2].split(QLatin1Char(','));
        std::vector<ImportLine> lines;
        for (StatementLine &l : readCamt(file.readAll(), Direction::Incoming, args[1])) {
            l.isKlientLine = clients[qsizetype(lines.size()) % clients.size()] + QLatin1Char('|');
            lines.push_back({l, args[3].toInt()});
        }
        core::TMainFormDati session;
        connectAndWaitForGo(session, args[0]);
        QElapsedTimer timer;
        timer.start();
        const auto say = [](const char *line) {
            std::puts(line);
            std::fflush(stdout);
        };
        bool waited = false;
        const auto progress = [&](int saved, int) {
            if (!hold || *hold == 0 || saved < *hold)
                return;
            say("holding");
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        };
        const auto waiting = [&] {
            if (hold && !std::exchange(waited, true))
                say("waiting");
        };
        const SaveResult result = saveStatementList(session, lines, progress, waiting);
        const qint64 ms = timer.elapsed();
        std::printf("saved %d skipped %d elsewhere %d refused %d\n",
                    result.count(LineResult::Saved),
                    result.count(LineResult::Skipped),
                    result.count(LineResult::EnteredElsewhere),
                    result.count(LineResult::Refused));
        std::printf("ms %lld\n", static_cast<long long>(ms));
        for (const LineFailure &f : result.failures)
            std::printf("refused %s\n", f.reason.toUtf8().constData());
        session.CORVANTIS_DB_TRAN.commit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
