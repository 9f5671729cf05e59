/*
 * Tests core::LogOperation and core::LogIBOperation, which each write one row into O_OPERACIJAS
 * through a session; records reads the rows back. The tests cover the column contents, cutting to
 * column widths, the change text built from a dataset in edit mode, the cases that leave it NULL,
 * failure handled with a log line instead of an exception, and that the row stays in the caller's
 * transaction. ContractFixture inserts client 1 and contract 7 and leaves a dataset in edit mode,
 * so setValue calls made before the log call make up the change list. SessionLog lets table-driven
 * cases call either function through one pointer.
 */
#include "core/procs/audit.h"
#include "platform/fb/dataset.h"
#include "tests/support/sessionfixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// Both variants write through the session they are given.
using SessionLog = void (*)(core::TMainFormDati &,
                            const QString &,
                            const QString &,
                            const QString &,
                            const fb::DataSet *,
                            const QString &,
                            int,
                            const QDateTime &);

namespace {

// Six texts, then four QVariants; records fills them positionally, so this order must match its
// braces.
struct AuditRecord
{
    QString action, user, time, number, table, note;
    QVariant day, date, key, changes;
};

// Reads through f.tran(), the transaction the tests also roll back, so rows not yet committed are
// seen. There is no ORDER BY, so each test expects exactly one row.
QList<AuditRecord> records(SessionFixture &f)
{
    fb::Query q(f.tran(),
                fb::Sql("SELECT TAUSTINS, IEVKODS, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE,"
                        " ISN_BAZE, PIEZIMES, PIEZIMES2 FROM O_OPERACIJAS"));
    QList<AuditRecord> out;
    // Fields are taken by name, so the select order (IEVDAT before IEVLAIKS) does not have to
    // match the brace order.
    for (const fb::Query &row : q.rows())
        out.append({row.field("TAUSTINS").asString(),
                    row.field("IEVKODS").asString(),
                    row.field("IEVLAIKS").asString(),
                    row.field("NUMURS").asString(),
                    row.field("BAZE").asString(),
                    row.field("PIEZIMES").asString(),
                    row.field("IEVDAT").value(),
                    row.field("DATUMS").value(),
                    row.field("ISN_BAZE").value(),
                    row.field("PIEZIMES2").value()});
    return out;
}

// A contract of client 1 in a dataset positioned on it, ready for an edit.
struct ContractFixture : SessionFixture
{
    // contracts is tied to tran() in the initializer, so open() in the body sees the rows inserted
    // in the same transaction.
    ContractFixture()
        : contracts(tran())
    {
        exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
        // The old values the expected change texts start from: DATUMS 05.03.2024, GNOS
        // "Pamatlīgums", NUMURS "A-1", FIX_SUMMA 12.5, with GNOS_EN left NULL.
        exec(fb::Sql("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS, NEAKTIVS,"
                     " FIX_SUMMA) VALUES (7, 1, '05.03.2024', 'Pamatlīgums', 'A-1', 'F',"
                     " 12.5)"));
        // The dataset lacks FIX_STUNDAS and the stamps, and adds a column of another table.
        contracts.setSelectSql(fb::Sql(
                "SELECT L.ISN, L.ISKLIENTS, L.DATUMS, L.GNOS, L.GNOS_EN, L.NUMURS, L.NEAKTIVS,"
                " L.FIX_SUMMA, K.GNOS KLIENTS FROM N_LIGUMS L JOIN N_KLIENTS K ON"
                " K.ISN = L.ISKLIENTS"));
        // Needed only for post() in AfterThePostOnlyWhatTheDatabaseChangedIsListed.
        contracts.setModifySql(fb::Sql(
                "UPDATE N_LIGUMS SET DATUMS = :DATUMS, GNOS_EN = :GNOS_EN, NUMURS = :NUMURS,"
                " FIX_SUMMA = :FIX_SUMMA WHERE ISN = :OLD_ISN"));
        contracts.open();
        // Edit mode is what lets the tests' setValue calls count as edits.
        contracts.edit();
    }
    fb::DataSet contracts;
};

} // namespace

TEST(Audit, RecordColumns)
{
    SessionFixture f;
    // The name is cut to 20 characters, not bytes: "LIETOTĀJS"(9) + space + "AR"(12) + space +
    // "ĻOTI"(17) + space + "GA" gives 20, even though Ā and Ļ take two bytes each in UTF-8.
    f.session.CurrentUserName = QStringLiteral("LIETOTĀJS AR ĻOTI GARU VĀRDU");
    const QDateTime date(QDate(2024, 3, 5), QTime(0, 0));
    // before and after bracket the call so the IEVDAT check passes even if midnight falls in
    // between; IEVDAT holds the day at 00:00 and IEVLAIKS the time as hh:mm:ss text.
    const QDate before = QDate::currentDate();
    core::LogOperation(f.session,
                       QStringLiteral("J"),
                       QStringLiteral("T"),
                       QStringLiteral("O_DIENAS"),
                       nullptr,
                       QString(),
                       0,
                       date);
    const QDate after = QDate::currentDate();
    const auto rows = records(f);
    ASSERT_EQ(rows.size(), 1);
    const AuditRecord &r = rows[0];
    EXPECT_EQ(r.action, QStringLiteral("J"));
    EXPECT_EQ(r.user, QStringLiteral("LIETOTĀJS AR ĻOTI GA"));
    EXPECT_TRUE(r.day.toDateTime().date() == before || r.day.toDateTime().date() == after);
    EXPECT_EQ(r.day.toDateTime().time(), QTime(0, 0));
    EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(r.time).hasMatch())
            << r.time.toStdString();
    EXPECT_EQ(r.date.toDateTime(), date);
    EXPECT_EQ(r.number, QStringLiteral("T"));
    EXPECT_EQ(r.table, QStringLiteral("O_DIENAS"));
    EXPECT_EQ(r.key.toInt(), 0);
    EXPECT_EQ(r.note, QString());
    EXPECT_TRUE(r.changes.isNull());
}

TEST(Audit, TextsAreCutToTheirColumns)
{
    struct Case
    {
        bool ib;
        const char *action, *number, *table;
        const char *action_, *number_, *table_;
    };
    // First case: LogOperation cuts the 18-digit number to 15. Second: LogIBOperation keeps all
    // 18. Third: action cut to 10 ("GARA DARBĪ"), number and table to 20 ("Ābols un bumbieris, "
    // ends on the 20th character, a space).
    const Case cases[] = {
            {false,
             "KLIENT.APV",
             "123456789012345678",
             "N_KLIENTS",
             "KLIENT.APV",
             "123456789012345",
             "N_KLIENTS"},
            {true,
             "KLIENT.APV",
             "123456789012345678",
             "N_KLIENTS",
             "KLIENT.APV",
             "123456789012345678",
             "N_KLIENTS"},
            {true,
             "GARA DARBĪBA",
             "Ābols un bumbieris, plūme",
             "N_KLIENTS AĢENTI UN CITI",
             "GARA DARBĪ",
             "Ābols un bumbieris, ",
             "N_KLIENTS AĢENTI UN "},
    };
    // A fresh fixture per case keeps each case at one row. The call goes through the global
    // core::MainFormDati, yet rows are read through f, so the cases rely on that session writing
    // where f reads.
    for (const Case &c : cases) {
        SessionFixture f;
        // 120 characters against the expected left(100).
        const QString note = QString(120, QChar(u'ž'));
        (c.ib ? static_cast<SessionLog>(core::LogIBOperation)
              : static_cast<SessionLog>(core::LogOperation))(
                *core::MainFormDati,
                QString::fromUtf8(c.action),
                QString::fromUtf8(c.number),
                QString::fromUtf8(c.table),
                nullptr,
                note,
                42,
                QDateTime(QDate(2024, 1, 2), QTime(10, 5, 0)));
        const auto rows = records(f);
        ASSERT_EQ(rows.size(), 1) << c.action;
        EXPECT_EQ(rows[0].action, QString::fromUtf8(c.action_));
        EXPECT_EQ(rows[0].number, QString::fromUtf8(c.number_));
        EXPECT_EQ(rows[0].table, QString::fromUtf8(c.table_));
        EXPECT_EQ(rows[0].note, note.left(100));
        EXPECT_EQ(rows[0].key.toInt(), 42);
        EXPECT_EQ(rows[0].date.toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(10, 5, 0)));
    }
}

// Each changed column becomes "NAME:old->new" followed by " |  | ". DATUMS shows its old value
// without time and its new one with it. NULL against an empty text prints "NULL->", and a new NULL
// prints "A-1-> NULL ". KLIENTS and unedited columns are absent, and the order follows the
// dataset's columns.
TEST(Audit, ChangedColumnsOfAnEditBeforeThePost)
{
    ContractFixture f;
    f.contracts.setValue("DATUMS", QDateTime(QDate(2024, 3, 6), QTime(14, 30, 0)));
    f.contracts.setValue("GNOS_EN", QString()); // NULL against an empty text is a change
    f.contracts.setValue("NUMURS", QVariant()); // edited to NULL
    f.contracts.setValue("FIX_SUMMA", 12.75);
    f.contracts.setValue("KLIENTS", QStringLiteral("Cits")); // not a column of N_LIGUMS
    core::LogIBOperation(f.session,
                         QStringLiteral("L"),
                         QStringLiteral("A-1"),
                         QStringLiteral("N_LIGUMS"),
                         &f.contracts,
                         QString(),
                         7,
                         QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const auto rows = records(f);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].changes.toString(),
              QStringLiteral("DATUMS:05.03.2024->06.03.2024 14:30:00 |  | "
                             "GNOS_EN:NULL-> |  | "
                             "NUMURS:A-1-> NULL  | "
                             "FIX_SUMMA:12.5->12.75 |  | "));
}

// PASWORD is listed with one fixed word in place of both values, while REPORT_OUT shows both
// paths.
TEST(Audit, PasswordChangeIsListedWithoutItsValues)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
    f.exec(fb::Sql("INSERT INTO N_USERS (ISN, GNOS, PASWORD, ISUSERGROUP, REPORT_OUT) VALUES"
                   " (5, x'41', 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:k7', 1, 'C:\\A')"));
    fb::DataSet users(f.tran());
    users.setSelectSql(fb::Sql("SELECT ISN, PASWORD, REPORT_OUT FROM N_USERS"));
    users.open();
    users.edit();
    users.setValue("PASWORD", QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb:z9"));
    users.setValue("REPORT_OUT", QStringLiteral("C:\\B"));
    core::LogIBOperation(f.session,
                         QStringLiteral("L"),
                         QString(),
                         QStringLiteral("N_USERS"),
                         &users,
                         QString(),
                         5,
                         QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const auto rows = records(f);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].changes.toString(),
              QStringLiteral("PASWORD:mainīta |  | REPORT_OUT:C:\\A->C:\\B |  | "));
}

// In each case GNOS is edited, yet changes must stay NULL: the J and D actions, an empty table
// text, no dataset, key 8 matching no row, a table text with spaces, an unknown table, and text
// that reads as SQL.
TEST(Audit, NoChangedColumns)
{
    struct Case
    {
        const char *name;
        bool ib;
        const char *action, *table;
        bool withDataset;
        int key;
    };
    const Case cases[] = {
            {"new record", true, "J", "N_LIGUMS", true, 7},
            {"delete", false, "D", "N_LIGUMS", true, 7},
            {"empty table", true, "L", "", true, 7},
            {"LogOperation without dataset", false, "L", "N_LIGUMS", false, 7},
            {"LogIBOperation without dataset", true, "L", "N_LIGUMS", false, 7},
            {"no row with the key", true, "L", "N_LIGUMS", true, 8},
            {"table text that is no table", true, "L", "N_KLIENTS AĢENTI", true, 7},
            {"no such table", true, "L", "N_LIGUMI", true, 7},
            {"text pasted as SQL", true, "L", "N_LIGUMS WHERE 1=1 OR ISN", true, 7},
    };
    for (const Case &c : cases) {
        ContractFixture f;
        f.contracts.setValue("GNOS", QStringLiteral("Jauns nosaukums"));
        (c.ib ? static_cast<SessionLog>(core::LogIBOperation)
              : static_cast<SessionLog>(core::LogOperation))(
                *core::MainFormDati,
                QString::fromUtf8(c.action),
                QStringLiteral("A-1"),
                QString::fromUtf8(c.table),
                c.withDataset ? &f.contracts : nullptr,
                QString(),
                c.key,
                QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        const auto rows = records(f);
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_TRUE(rows[0].changes.isNull()) << c.name;
    }
}

TEST(Audit, LogOperationWithADatasetListsToo)
{
    ContractFixture f;
    f.contracts.setValue("GNOS", QStringLiteral("Jauns"));
    // The lowercase "n_ligums" still lists, so the table name is matched without regard to case,
    // and LogOperation lists just as LogIBOperation does when given a dataset.
    core::LogOperation(f.session,
                       QStringLiteral("L"),
                       QStringLiteral("A-1"),
                       QStringLiteral("n_ligums"),
                       &f.contracts,
                       QString(),
                       7,
                       QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const auto rows = records(f);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].changes.toString(), QStringLiteral("GNOS:Pamatlīgums->Jauns |  | "));
}

// After post() the stored GNOS_EN equals the dataset value and is not listed. The later UPDATE
// makes NEAKTIVS differ: the stored 'T' is shown as old and the dataset's 'F', read before the
// UPDATE, as new.
TEST(Audit, AfterThePostOnlyWhatTheDatabaseChangedIsListed)
{
    ContractFixture f;
    f.contracts.setValue("GNOS_EN", QStringLiteral("Main contract"));
    f.contracts.post();
    f.contracts.edit();
    // Another change of the stored row after the dataset read it.
    f.exec(fb::Sql("UPDATE N_LIGUMS SET NEAKTIVS = 'T' WHERE ISN = 7"));
    core::LogIBOperation(f.session,
                         QStringLiteral("L"),
                         QStringLiteral("A-1"),
                         QStringLiteral("N_LIGUMS"),
                         &f.contracts,
                         QString(),
                         7,
                         QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    const auto rows = records(f);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].changes.toString(), QStringLiteral("NEAKTIVS:T->F |  | "));
}

namespace {

QStringList *capturedLog = nullptr;

// Appends "category: text" only while capturedLog points at a list; when it is null, messages are
// dropped.
void captureLog(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (capturedLog)
        *capturedLog << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
}

} // namespace

TEST(Audit, FailuresAreSwallowed)
{
    {
        SessionFixture f;
        // Disconnecting makes the insert fail; the call must not throw and must leave exactly one
        // message in the corvantis.audit category that names the table.
        f.session.CORVANTIS_DB.disconnect();
        // Passed by, but never without a trace.
        QStringList log;
        capturedLog = &log;
        const QtMessageHandler former = qInstallMessageHandler(captureLog);
        EXPECT_NO_THROW(core::LogOperation(f.session,
                                           QStringLiteral("J"),
                                           QStringLiteral("1"),
                                           QStringLiteral("N_KLIENTS"),
                                           nullptr,
                                           QString(),
                                           1,
                                           QDateTime::currentDateTime()));
        // The former handler is restored before the assertions, so a failing ASSERT cannot leave
        // captureLog installed for later tests.
        qInstallMessageHandler(former);
        capturedLog = nullptr;
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("corvantis.audit: ")));
        EXPECT_TRUE(log[0].contains(QStringLiteral("N_KLIENTS"))) << log[0].toStdString();
    }
}

TEST(Audit, RecordIsUndoneWithTheCallersChange)
{
    SessionFixture f;
    // Committing first fixes the fixture's earlier rows; the count of 1 followed by 0 after
    // rollbackRetaining shows that LogOperation does not commit the row on its own.
    f.tran().commitRetaining();
    core::LogOperation(f.session,
                       QStringLiteral("D"),
                       QStringLiteral("1"),
                       QStringLiteral("N_KLIENTS"),
                       nullptr,
                       QString(),
                       1,
                       QDateTime::currentDateTime());
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 1);
    f.tran().rollbackRetaining();
    EXPECT_EQ(f.count(QStringLiteral("O_OPERACIJAS")), 0);
}
