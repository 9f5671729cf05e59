// A client list import whose workstation dies after some of its commits: the next run of that list
// knows the rows of the clients it had entered, another list imported meanwhile or not, on the
// embedded engine as through a server.
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "reference/clients/import/clientimport.h"
#include "tests/support/builtxls.h"
#include "tests/support/privateserver.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdb.h"
#include "tests/support/workerdesks.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

constexpr int Rows = 1200;
// After the commits that follow rows 498 and 998.
constexpr int DiesAfter = 1000;

// Every odd row has a REGNR; the even ones none, rows 2 and 4 alike.
WorkbookSetup clientList()
{
    SheetSetup sheet{QStringLiteral("Klienti"),
                     {{QStringLiteral("GNOS"), QStringLiteral("REGNR"), QStringLiteral("VALODA")}}};
    for (int i = 1; i <= Rows; ++i) {
        const bool numbered = i % 2 == 1;
        sheet.rows << QList<QVariant>{
                i == 4 ? QStringLiteral("Klients 2") : QStringLiteral("Klients %1").arg(i),
                numbered ? QVariant(QStringLiteral("R%1").arg(i)) : QVariant(),
                QStringLiteral("LV")};
    }
    return {sheet};
}

// Another office's list, imported in full while the first one's run lies dead.
WorkbookSetup otherList()
{
    return {SheetSetup{QStringLiteral("Klienti"),
                       {{QStringLiteral("GNOS"), QStringLiteral("VALODA")},
                        {QStringLiteral("Cits 1"), QStringLiteral("LV")},
                        {QStringLiteral("Cits 2"), QStringLiteral("LV")}}}};
}

int count(fb::Transaction &t, const fb::Sql &where)
{
    fb::Query q(t, fb::Sql("SELECT COUNT(*) FROM N_KLIENTS WHERE ") + where);
    return q.scalar().toInt();
}

} // namespace

TEST(ClientImportKilled, TheNextRunKnowsTheClientsADeadImportEntered)
{
    std::optional<testsupport::PrivateServer> server;
    QString failure;
    const std::optional<QProcessEnvironment> started
            = testsupport::startServerForDesks(server, failure);
    ASSERT_TRUE(started) << failure.toStdString();
    const QProcessEnvironment env = *started;
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("klienti.xls"));
    const QString other = dir.filePath(QStringLiteral("citi.xls"));
    if (!testsupport::copyBuiltXls(sheet, clientList())
        || !testsupport::copyBuiltXls(other, otherList()))
        GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
    for (const bool served : {false, true}) {
        if (served && !server)
            GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird): tried on the "
                            "embedded engine only";
        SCOPED_TRACE(served ? "server" : "embedded");
        testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                           testsupport::createMainSchemaDatabase};
        core::TMainFormDati session;
        if (served)
            session.CORVANTIS_DB.setParams(server->params(file.path()));
        else
            session.CORVANTIS_DB.setPath(file.path());
        session.CORVANTIS_DB.connect();
        fb::Transaction &t = session.CORVANTIS_DB_TRAN;
        t.start();
        core::EnsureDefaultRows(session);
        t.commit();

        testsupport::WorkerDesks dying(QStringLiteral(CORVANTIS_SHEETWORKER), env);
        ASSERT_EQ(testsupport::killedWhenHolding(dying,
                                                 {session.CORVANTIS_DB.path(),
                                                  QStringLiteral("clientlist"),
                                                  sheet,
                                                  QString::number(DiesAfter)}),
                  QString());

        t.start();
        const fb::Sql sheetClients("GNOS STARTING 'Klients '");
        ASSERT_EQ(count(t, sheetClients), 998) << "committed before the death";
        t.commit();

        testsupport::RecordingDialogs dialogs;
        // Another list ended meanwhile leaves the dead run's rows known.
        reference::ClientSheetImport(session).run(other);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
        t.startIfNeeded();
        EXPECT_EQ(count(t, "GNOS STARTING 'Cits '"), 2);
        t.commit();

        reference::ClientSheetImport(session).run(sheet);
        t.startIfNeeded();
        EXPECT_EQ(count(t, sheetClients), Rows) << "each row once";
        EXPECT_EQ(count(t, "GNOS = 'Klients 2'"), 2) << "rows alike, each once";
        EXPECT_EQ(count(t, "REGNR STARTING 'R'"), Rows / 2);
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral(
                          "Iepriekšējais klientu imports netika pabeigts: 499 tā ievadīti "
                          "klienti atpazīti pēc to rindām un nav pievienoti vēlreiz.")});

        // Ended, the run leaves no keys: the list imported again adds the rows without a REGNR
        // again, as an import always has.
        reference::ClientSheetImport(session).run(sheet);
        t.startIfNeeded();
        EXPECT_EQ(count(t, sheetClients), Rows + Rows / 2);
        EXPECT_EQ(fb::Query(t, fb::Sql("SELECT COUNT(*) FROM O_IMPORTA_KLIENTI")).scalar().toInt(),
                  0);
        t.commit();
        session.CORVANTIS_DB.disconnect();
    }
}

namespace {

const testsupport::ListedWorkbooks workbooks([] {
    return QList<WorkbookSetup>{clientList(), otherList()};
});

} // namespace
