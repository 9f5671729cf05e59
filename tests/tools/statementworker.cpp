// A second workstation saving a bank statement, for the tests: connects, reads the statement
// (incoming entries, every line for CLIENT as an advance of payment type TYPE), says "ready",
// waits for a line on its input, saves, and says how many lines it saved, skipped and found
// entered elsewhere. Every question is answered No.
// statementworker PATH STATEMENT CLIENT TYPE
#include "payments/statements/statementreaders.h"
#include "payments/statements/statementwriter.h"
#include "platform/dialogs.h"
#include "tests/tools/deskworker.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

class AnswersNo : public platform::Dialogs
{
protected:
    void showMessage(const QString &, const QString &, platform::DialogIcon) override {}
    bool askQuestion(const QString &, const QString &, platform::DefaultButton) override
    {
        return false;
    }
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }
};

} // namespace

int main(int argc, char *argv[])
{
    using namespace payments::statements;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4)
        return 2;
    AnswersNo dialogs;
    platform::setDialogs(&dialogs);
    try {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly))
            return 3;
        std::vector<ImportLine> lines;
        for (StatementLine &l : readCamt(file.readAll(), Direction::Incoming, args[1])) {
            l.isKlientLine = args[2] + QLatin1Char('|');
            lines.push_back({l, args[3].toInt()});
        }
        core::TMainFormDati session;
        connectAndWaitForGo(session, args[0]);
        const SaveResult result = saveStatementList(session, lines);
        std::printf("saved %d skipped %d elsewhere %d refused %d\n",
                    result.count(LineResult::Saved),
                    result.count(LineResult::Skipped),
                    result.count(LineResult::EnteredElsewhere),
                    result.count(LineResult::Refused));
        session.CORVANTIS_DB_TRAN.commit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
