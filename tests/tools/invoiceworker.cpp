// A second workstation invoicing from the journal, for the tests: connects, says "ready", waits
// for a line on its input, then runs "Veidot rēķinu - visiem atlasītajiem" over the whole journal
// dated DAY, and says how many clients it was given ("clients N"), each message it showed
// ("message ...") and each client it left uninvoiced ("failed ..."), one a line.
// invoiceworker PATH DAY
#include "journal/entries/journalrules.h"
#include "journal/invoices/invoicing.h"
#include "platform/dialogs.h"
#include "tests/tools/deskworker.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

namespace {

void say(const QString &what, const QString &text)
{
    std::printf("%s %s\n",
                what.toUtf8().constData(),
                QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return 2;
    KeepsMessages dialogs(true);
    platform::setDialogs(&dialogs);
    try {
        core::TMainFormDati session;
        session.CurrentUserName = QStringLiteral("ANNA");
        session.CurrentUserRights = QStringLiteral("09_TTTT");
        connectAndWaitForGo(session, args[0]);
        journal::InvoiceMaker maker(session);
        maker.setToday(QDate::fromString(args[1], Qt::ISODate));
        const core::BoundSql all
                = journal::journalConditions(journal::JournalFilter{}, core::VisibleAgents{});
        const QList<int> clients = maker.clients(all);
        const QStringList failures = journal::createInvoicesForClients(maker, clients, all);
        say(QStringLiteral("clients"), QString::number(clients.size()));
        for (const QString &m : dialogs.messages)
            say(QStringLiteral("message"), m);
        for (const QString &f : failures)
            say(QStringLiteral("failed"), f);
        session.CORVANTIS_DB_TRAN.commit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
