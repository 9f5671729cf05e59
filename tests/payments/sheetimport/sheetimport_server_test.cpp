// Two workstations, each a program of its own on one database, importing one worksheet: through
// a Firebird server at the same moment, and one of them dying in the middle of its import, there
// and on the embedded engine.
#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "tests/support/builtxls.h"
#include "tests/support/privateserver.h"
#include "tests/support/testdb.h"
#include "tests/support/workerdesks.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using testsupport::SheetSetup;
using testsupport::WorkbookSetup;

namespace {

using Cells = QList<QVariant>;

constexpr int Rows = 200;

// A row of empty cells with the given columns (numbered from 1) filled.
Cells cells(const QList<std::pair<int, QVariant>> &filled)
{
    Cells out;
    for (const auto &[column, value] : filled) {
        if (out.size() < column)
            out.resize(column);
        out[column - 1] = value;
    }
    return out;
}

QString n(const char *text, int i)
{
    return QString::fromUtf8(text) + QString::number(i);
}

struct DeskCase
{
    const char *list; // as the worker takes it
    std::function<Cells(int)> row;
    fb::Sql added;  // what the sheet's rows added, counted
    fb::Sql made;   // what was made on the way for them, counted (once each), or empty
    QString spoken; // what the desk that waited for the other says
};

const QString PassedOver = QStringLiteral(
        "Šo sarakstu tajā pašā laikā importēja cita darbstacija: rindas, ko tā jau bija "
        "ievadījusi, izlaistas.");

const QList<DeskCase> &deskCases()
{
    static const QList<DeskCase> cases = {
            {"agents",
             [](int i) {
                 return cells({{1, n("Vārds ", i)}, {2, n("Uzvārds ", i)}});
             },
             "SELECT COUNT(*), COUNT(DISTINCT UZVARDS) FROM N_AGENTS WHERE UZVARDS STARTING "
             "WITH 'Uzvārds '",
             {},
             PassedOver},
            {"clients",
             [](int i) {
                 return cells({{3, n("Klients ", i)}, {14, "Jānis Ozols"}});
             },
             "SELECT COUNT(*), COUNT(DISTINCT GNOS) FROM N_KLIENTS WHERE GNOS STARTING WITH "
             "'Klients '",
             {},
             PassedOver},
            {"cases",
             [](int i) {
                 return cells({{1, "Alfa SIA"}, {5, n("Lieta ", i)}, {7, "Jānis Ozols"}});
             },
             "SELECT COUNT(*), COUNT(DISTINCT GNOS) FROM N_LIETA WHERE GNOS STARTING WITH "
             "'Lieta '",
             {},
             PassedOver},
            {"contracts",
             [](int i) {
                 return cells({{1, QDate(2024, 1, 1).addDays(i)},
                               {2, n("N-", i)},
                               {3, "Alfa SIA"},
                               {4, n("Līgums ", i)}});
             },
             "SELECT COUNT(*), COUNT(DISTINCT NUMURS) FROM N_LIGUMS WHERE NUMURS STARTING WITH "
             "'N-'",
             {},
             PassedOver},
            // 200 entries of 1.5 hours at 50.00: 300 hours, 15 000.00.
            {"journal",
             [](int i) {
                 return cells({{1, QDate(2024, 3, 1).addDays(i % 28)},
                               {2, "Jauna grupa"},
                               {3, "Jauns pakalpojums"},
                               {4, "Jānis Ozols"},
                               {5, "Alfa SIA"},
                               {9, n("Darbs ", i)},
                               {10, "1h 30 min"},
                               {11, "1h 30 min"},
                               {16, "50"},
                               {18, "21%"}});
             },
             "SELECT COUNT(*), COUNT(DISTINCT TXT_REKINA), SUM(ILGUMS), SUM(CENA * ILGUMS_REKINA) "
             "FROM O_ZURNALS WHERE TXT_REKINA STARTING WITH 'Darbs '",
             "SELECT (SELECT COUNT(*) FROM N_PRGRUPA WHERE GNOS='Jauna grupa'), (SELECT COUNT(*) "
             "FROM N_PRECE WHERE GNOS='Jauns pakalpojums') FROM RDB$DATABASE",
             PassedOver},
            // The client list's own import: a client already there by its REGNR is updated.
            {"clientlist",
             [](int i) {
                 return Cells{QStringLiteral("4000%1").arg(i, 7, 10, QLatin1Char('0')),
                              n("Sarakstā ", i)};
             },
             "SELECT COUNT(*), COUNT(DISTINCT REGNR) FROM N_KLIENTS WHERE GNOS STARTING WITH "
             "'Sarakstā '",
             {},
             QStringLiteral("Klientus tajā pašā laikā importēja cita darbstacija: klienti ar tās "
                            "jau ievadītu reģistrācijas numuru atjaunināti, nevis pievienoti "
                            "vēlreiz.")},
    };
    return cases;
}

WorkbookSetup sheetOf(const DeskCase &c)
{
    SheetSetup sheet{QStringLiteral("Lapa1"), {}};
    sheet.rows << (QLatin1String(c.list) == QLatin1String("clientlist")
                           ? Cells{QStringLiteral("REGNR"), QStringLiteral("GNOS")}
                           : Cells(20, QStringLiteral("T")));
    for (int i = 1; i <= Rows; ++i)
        sheet.rows << c.row(i);
    return {sheet};
}

// The first row of `sql`, its values joined by "|".
QString row(fb::Transaction &t, const fb::Sql &sql)
{
    fb::Query q(t, sql);
    q.open();
    QStringList values;
    for (int i = 0; i < q.fieldCount(); ++i)
        values << q.field(i).asString();
    q.close();
    return values.join(QLatin1Char('|'));
}

// A fresh database with the placeholder rows, employee "Jānis Ozols" and client "Alfa SIA", on
// the server or, without one, a file of the embedded engine; the session stays connected to read
// what the desks did.
struct ServedDatabase
{
    explicit ServedDatabase(const testsupport::PrivateServer *server)
    {
        if (server)
            session.CORVANTIS_DB.setParams(server->params(file.path()));
        else
            session.CORVANTIS_DB.setPath(file.path());
        session.CORVANTIS_DB.connect();
        fb::Transaction &t = session.CORVANTIS_DB_TRAN;
        t.start();
        core::EnsureDefaultRows(session);
        for (const fb::Sql &sql :
             {fb::Sql("INSERT INTO N_AGENTS (VARDS, UZVARDS) VALUES ('Jānis', 'Ozols')"),
              fb::Sql("INSERT INTO N_KLIENTS (GNOS, ISAGENTS, ISBANKA, ISKLGRUPA) SELECT "
                      "'Alfa SIA', ISN, 1, 1 FROM N_AGENTS WHERE UZVARDS='Ozols'")})
            fb::Query(t, sql).exec();
        t.commit();
    }

    testsupport::TestDatabaseFile file{QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase};
    core::TMainFormDati session;
};

} // namespace

// Each list's 200-row sheet imported by two programs told to start at the same moment, several
// times over: every row is added once, whatever is made on the way once, both desks end without
// an error, and the one that found the other's rows says so.
TEST(TwoWorkstations, ImportingOneSheetAtTheSameMomentAddsEachRowOnce)
{
    if (!testsupport::PrivateServer::installed())
        GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird)";
    const testsupport::PrivateServer server;
    ASSERT_TRUE(server.failure.isEmpty()) << server.failure.toStdString();
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANTIS_DB_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("CORVANTIS_DB_PASSWORD"), server.password);
    const QString expected = QStringLiteral("%1|%1").arg(Rows);

    for (const DeskCase &c : deskCases()) {
        SCOPED_TRACE(c.list);
        const QString sheet = dir.filePath(QString::fromLatin1(c.list) + QStringLiteral(".xls"));
        if (!testsupport::copyBuiltXls(sheet, sheetOf(c)))
            GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
        int spoke = 0;
        for (int trial = 1; trial <= 3; ++trial) {
            SCOPED_TRACE(trial);
            ServedDatabase db(&server);
            testsupport::WorkerDesks desks(QStringLiteral(CORVANTIS_SHEETWORKER), env);
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ(desks.start({db.session.CORVANTIS_DB.path(),
                                       QString::fromLatin1(c.list),
                                       sheet}),
                          QString());
            ASSERT_EQ(desks.go(), QString());
            int saying = 0;
            for (const auto &p : desks.processes()) {
                ASSERT_TRUE(p->waitForFinished(120000));
                ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().data();
                QStringList said = QString::fromUtf8(p->readAll())
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                ASSERT_FALSE(said.isEmpty());
                const bool waited = said.removeAll(QStringLiteral("waiting")) > 0;
                ASSERT_FALSE(said.isEmpty());
                EXPECT_EQ(said.takeFirst(), QStringLiteral("done"));
                EXPECT_EQ(said.isEmpty(), !waited) << "the desk that waited says so";
                if (!said.isEmpty()) {
                    EXPECT_EQ(said, QStringList{c.spoken});
                    ++saying;
                }
            }
            EXPECT_LE(saying, 1);
            spoke += saying;

            fb::Transaction &t = db.session.CORVANTIS_DB_TRAN;
            t.startIfNeeded();
            const QString added = row(t, c.added);
            EXPECT_EQ(added.section(QLatin1Char('|'), 0, 1), expected) << "rows, distinct";
            if (QLatin1String(c.list) == QLatin1String("journal")) {
                EXPECT_EQ(added, expected + QStringLiteral("|300|15000"));
            }
            if (!c.made.text().isEmpty()) {
                EXPECT_EQ(row(t, c.made), QStringLiteral("1|1"));
            }
            t.commit();
        }
        // The desks were told to start together: the second one met the first's import.
        EXPECT_GT(spoke, 0);
    }
}

using testsupport::nextLine;

// A desk killed in the middle of its import, its rows written but not committed, holds up no
// other: one that waits for it goes on within seconds of its death and adds every row once. On
// the embedded engine (two programs on one file, this one holding it open too) as through a
// server.
TEST(TwoWorkstations, ADeskKilledInTheMiddleOfItsImportHoldsUpNoOther)
{
    std::optional<testsupport::PrivateServer> server;
    QString failure;
    const std::optional<QProcessEnvironment> started
            = testsupport::startServerForDesks(server, failure);
    ASSERT_TRUE(started) << failure.toStdString();
    const QProcessEnvironment env = *started;
    QTemporaryDir dir;
    const QString expected = QStringLiteral("%1|%1").arg(Rows);
    for (const bool served : {false, true}) {
        if (served && !server)
            GTEST_SKIP() << "no Firebird server installed (/usr/sbin/firebird): tried on the "
                            "embedded engine only";
        for (const DeskCase &c : deskCases()) {
            const QString list = QString::fromLatin1(c.list);
            if (list != QLatin1String("journal") && list != QLatin1String("clientlist"))
                continue;
            SCOPED_TRACE(served ? "server" : "embedded");
            SCOPED_TRACE(c.list);
            const QString sheet = dir.filePath(list + QStringLiteral(".xls"));
            if (!testsupport::copyBuiltXls(sheet, sheetOf(c)))
                GTEST_SKIP() << "LibreOffice Calc is not installed; scripts/setup.sh installs it";
            ServedDatabase db(served ? &*server : nullptr);
            const QString path = db.session.CORVANTIS_DB.path();

            testsupport::WorkerDesks holder(QStringLiteral(CORVANTIS_SHEETWORKER), env);
            ASSERT_EQ(holder.start({path, list, sheet, QString::number(Rows / 4)}), QString());
            ASSERT_EQ(holder.go(), QString());
            QProcess &dying = *holder.processes().front();
            ASSERT_EQ(nextLine(dying), QStringLiteral("holding"));
            testsupport::WorkerDesks other(QStringLiteral(CORVANTIS_SHEETWORKER), env);
            ASSERT_EQ(other.start({path, list, sheet}), QString());
            ASSERT_EQ(other.go(), QString());
            QProcess &waiting = *other.processes().front();
            ASSERT_EQ(nextLine(waiting), QStringLiteral("waiting"));

            qint64 msAfterDeath = 0;
            ASSERT_EQ(testsupport::killHolderOf(dying, waiting, msAfterDeath), QString());
            EXPECT_LT(msAfterDeath, 10000) << "ms from the death to the end";
            EXPECT_EQ(nextLine(waiting), QStringLiteral("done"));

            fb::Transaction &t = db.session.CORVANTIS_DB_TRAN;
            t.startIfNeeded();
            const QString added = row(t, c.added);
            EXPECT_EQ(added.section(QLatin1Char('|'), 0, 1), expected) << "rows, distinct";
            if (list == QLatin1String("journal")) {
                EXPECT_EQ(added, expected + QStringLiteral("|300|15000"));
                EXPECT_EQ(row(t, c.made), QStringLiteral("1|1"));
            }
            t.commit();
        }
    }
}

namespace {

const testsupport::ListedWorkbooks workbooks([] {
    QList<WorkbookSetup> all;
    for (const DeskCase &c : deskCases())
        all << sheetOf(c);
    return all;
});

} // namespace
