/*
 * Runs DataSet, DataSetModel, Transaction, ChangeUnit and connection settings against table K,
 * which the Clients fixture creates with keys 1 and 2. setStatements gives a DataSet the select,
 * insert, modify, delete and refresh SQL. A DataSetModel built over the DataSet reflects its rows,
 * edits and appends as grid cells. Posts run in c.tran, so countRows in that same transaction sees
 * them before any commit, while a second transaction sees only committed rows. Each test builds
 * its own database through the fixture.
 */
#include "platform/fb/dataset.h"
#include "platform/fb/datasetmodel.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace fb;
using testsupport::TestConnection;

namespace {

// A connection with table K of two clients and its key sequence.
struct Clients : TestConnection
{
    // The sequence is restarted so that BrowseEditInsertDelete's first append gets key 3, past
    // stored keys 1 and 2. The DDL is committed before the rows go in.
    Clients()
    {
        tran.executeImmediate(fb::Sql("CREATE SEQUENCE KGEN"));
        tran.executeImmediate(fb::Sql("CREATE TABLE K (ISN INTEGER NOT NULL PRIMARY KEY,"
                                      " GNOS VARCHAR(60), SUMMA NUMERIC(15,2), DATUMS DATE)"));
        tran.commit(); // Firebird makes new tables usable once their DDL is committed
        tran.executeImmediate(fb::Sql("INSERT INTO K VALUES (1, 'Nav noteikts', 0, NULL)"));
        // The date literal is day.month.year. CharacterSetsAndDialects reads it back as 1 February
        // 2024.
        tran.executeImmediate(fb::Sql("INSERT INTO K VALUES (2, 'Bērziņš', 10.5, '01.02.2024')"));
        tran.executeImmediate(fb::Sql("ALTER SEQUENCE KGEN RESTART WITH 2"));
        tran.commit();
    }
};

// The insert draws its key from KGEN and returns it, so the dataset learns the new ISN. Modify and
// delete find the row by :OLD_ISN, its stored key. Refresh looks the row up by the current ISN.
void setStatements(DataSet &ds)
{
    ds.setSelectSql(fb::Sql("SELECT ISN, GNOS, SUMMA, DATUMS FROM K ORDER BY ISN"));
    ds.setInsertSql(fb::Sql("INSERT INTO K (ISN, GNOS, SUMMA, DATUMS) VALUES"
                            " (NEXT VALUE FOR KGEN, :GNOS, :SUMMA, :DATUMS) RETURNING ISN"));
    ds.setModifySql(fb::Sql(
            "UPDATE K SET GNOS = :GNOS, SUMMA = :SUMMA, DATUMS = :DATUMS WHERE ISN = :OLD_ISN"));
    ds.setDeleteSql(fb::Sql("DELETE FROM K WHERE ISN = :OLD_ISN"));
    ds.setRefreshSql(fb::Sql("SELECT ISN, GNOS, SUMMA, DATUMS FROM K WHERE ISN = :ISN"));
}

int countRows(Transaction &t, const QString &where)
{
    // where is appended as raw SQL. The count runs in t, so it includes t's own uncommitted rows.
    Query q(t, fb::Sql("SELECT COUNT(*) FROM K WHERE ") + where);
    return q.scalar().toInt();
}

} // namespace

// A grid shows a number with the locale's decimal separator, a key and a date as they are.
TEST(ScreenNumbers, DataSetGridShowsTheLocaleSeparator)
{
    // Model columns follow the select: 0 ISN, 1 GNOS, 2 SUMMA, 3 DATUMS. Row 1 is key 2. For
    // example, SUMMA 10.5 is shown with the column's two decimals as "10.50" in the C locale and
    // "10,50" in Latvian. The edit role keeps the number 10.5, and the key and the date are not
    // localised.
    Clients c;
    DataSet ds(c.tran);
    setStatements(ds);
    DataSetModel model(&ds);
    ds.open();
    const struct
    {
        QLocale locale;
        const char *amount;
    } cases[] = {{QLocale::c(), "10.50"}, {QLocale(QLocale::Latvian, QLocale::Latvia), "10,50"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const testsupport::DefaultLocale locale(c.locale);
        EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString::fromLatin1(c.amount));
        EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("2"));
        EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("01.02.2024"));
        EXPECT_DOUBLE_EQ(model.data(model.index(1, 2), Qt::EditRole).toDouble(), 10.5);
    }
}

TEST(FbDataSet, BrowseEditInsertDelete)
{
    // Fixes the decimal point, so SUMMA displays as "10.50".
    const testsupport::DefaultLocale english(QLocale::c());
    Clients c;
    DataSet ds(c.tran);
    setStatements(ds);
    DataSetModel model(&ds);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Bērziņš"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("10.50"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("01.02.2024"));

    // Edit keeps the stored value beside the edited one, for the audit log.
    ASSERT_TRUE(ds.locate("ISN", 2));
    ds.edit();
    ds.setValue("GNOS", QStringLiteral("Ozoliņa"));
    // Setting SUMMA to its stored 10.5 is not a change, so changedFields lists GNOS alone.
    ds.setValue("SUMMA", 10.5);
    EXPECT_EQ(ds.oldValue("GNOS").toString(), QStringLiteral("Bērziņš"));
    const auto changes = ds.changedFields();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].field, QStringLiteral("GNOS"));
    EXPECT_EQ(changes[0].oldValue.toString(), QStringLiteral("Bērziņš"));
    EXPECT_EQ(changes[0].newValue.toString(), QStringLiteral("Ozoliņa"));
    ds.post();
    EXPECT_EQ(countRows(c.tran, QStringLiteral("GNOS = 'Ozoliņa'")), 1);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Ozoliņa"));

    // Append reads its own key back.
    ds.append();
    // The appended row shows in the model before it is posted.
    EXPECT_EQ(model.rowCount(), 3);
    ds.setValue("GNOS", QStringLiteral("Jauns"));
    ds.setValue("DATUMS", QDate(2025, 12, 31));
    ds.post();
    // The key comes back through RETURNING. recNo is zero-based, so 2 is the third row.
    EXPECT_EQ(ds.field("ISN").asInt(), 3);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("3"));

    // Cancel of an append leaves nothing behind.
    ds.append();
    ds.setValue("GNOS", QStringLiteral("Atcelts"));
    ds.cancel();
    // The cancelled append is dropped from both the dataset and the model.
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(model.rowCount(), 3);

    ASSERT_TRUE(ds.locate("ISN", 2));
    ds.remove();
    EXPECT_EQ(ds.recordCount(), 2);
    // remove writes through the delete SQL at once; c.tran sees key 2 gone.
    EXPECT_EQ(countRows(c.tran, QStringLiteral("ISN = 2")), 0);

    ds.reopen();
    EXPECT_EQ(ds.recordCount(), 2);
    // After the re-read, the current row is key 3, one of the two remaining rows (1 and 3).
    EXPECT_EQ(ds.field("ISN").asInt(), 3);
}

// The modify SQL moves row 2 onto key 1, which breaks the primary key. post throws and leaves the
// dataset in Edit, and cancel brings back the stored GNOS.
TEST(FbDataSet, FailedPostKeepsTheEdit)
{
    Clients c;
    DataSet ds(c.tran);
    setStatements(ds);
    ds.setModifySql(fb::Sql("UPDATE K SET ISN = 1 WHERE ISN = :OLD_ISN"));
    ds.open();
    ds.last();
    ds.edit();
    ds.setValue("GNOS", QStringLiteral("x"));
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(ds.state(), DataSet::State::Edit);
    ds.cancel();
    EXPECT_EQ(ds.field("GNOS").asString(), QStringLiteral("Bērziņš"));
}

// A list's blobs are read after its rows, in the order they are stored: every row still gets
// its own, whatever order the select puts the rows in, with empty, missing and long ones.
TEST(FbDataSet, BlobsOfSortedRowsEachInTheirRow)
{
    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE TABLE B (ISN INTEGER NOT NULL PRIMARY KEY,"
                                    " T BLOB SUB_TYPE TEXT, N VARCHAR(10),"
                                    " D BLOB SUB_TYPE BINARY)"));
    c.tran.commit();
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("ē");
    // The multiple-of-7 rule is tested first. For example, 35 gives null, 10 gives an empty but
    // not null string, and 13 gives 70001 characters ending in a non-Latin-1 one. D is isn bytes
    // of value isn when isn is not a multiple of 3, so 4 gives four bytes of 4 and 6 gives null.
    auto text = [&](int isn) -> QVariant {
        if (isn % 7 == 0)
            return QVariant();
        if (isn % 5 == 0)
            return QString();
        if (isn == 13)
            return longText;
        return QStringLiteral("Teksts %1 ā").arg(isn);
    };
    Query insert(c.tran, fb::Sql("INSERT INTO B VALUES (:ISN, :T, :N, :D)"));
    for (int isn = 1; isn <= 300; ++isn)
        insert.exec({{QStringLiteral("ISN"), isn},
                     {QStringLiteral("T"), text(isn)},
                     {QStringLiteral("N"), QString::number(isn)},
                     {QStringLiteral("D"),
                      isn % 3 ? QVariant(QByteArray(isn, char(isn))) : QVariant()}});
    c.tran.commit();

    DataSet ds(c.tran);
    // Reverse and interleaved: no row's blobs are where its position would put them.
    ds.setSelectSql(fb::Sql("SELECT ISN, T, N, D FROM B ORDER BY MOD(ISN, 17), ISN DESC"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), 300);
    for (int row = 0; row < ds.recordCount(); ++row) {
        const int isn = ds.value(row, 0).toInt();
        SCOPED_TRACE(isn);
        const QVariant expected = text(isn);
        // Checking isNull separately tells a null text (every 7th key) from an empty one (every
        // other 5th key).
        EXPECT_EQ(ds.value(row, 1).isNull(), expected.isNull());
        EXPECT_EQ(ds.value(row, 1).toString(), expected.toString());
        EXPECT_EQ(ds.value(row, 2).toString(), QString::number(isn));
        EXPECT_EQ(ds.value(row, 3).toByteArray(),
                  isn % 3 ? QByteArray(isn, char(isn)) : QByteArray());
        EXPECT_EQ(ds.value(row, 3).isNull(), isn % 3 == 0);
    }
}

// other is read-only and read-committed, so it sees rows only after c.tran commits. The retaining
// forms keep c.tran active. A plain rollback ends it, and the next statement starts it again.
TEST(FbTransaction, CommitRollbackRetainingAndSecondTransaction)
{
    Clients c;
    Transaction other(c.db, TransactionParams::readOnlyCommitted());
    Query ins(c.tran, fb::Sql("INSERT INTO K (ISN, GNOS) VALUES (:ISN, 'a')"));

    ins.exec({{"ISN", 10}});
    EXPECT_TRUE(c.tran.active());
    EXPECT_EQ(countRows(other, QStringLiteral("ISN = 10")), 0); // not committed yet
    c.tran.commitRetaining();
    EXPECT_TRUE(c.tran.active());
    EXPECT_EQ(countRows(other, QStringLiteral("ISN = 10")), 1);

    ins.exec({{"ISN", 11}});
    c.tran.rollbackRetaining();
    EXPECT_TRUE(c.tran.active());
    EXPECT_EQ(countRows(c.tran, QStringLiteral("ISN = 11")), 0);

    ins.exec({{"ISN", 12}});
    c.tran.rollback();
    EXPECT_FALSE(c.tran.active());
    EXPECT_EQ(countRows(c.tran, QStringLiteral("ISN = 12")), 0); // restarts on use

    // A read-only transaction refuses writes with Firebird's message.
    Query write(other, fb::Sql("DELETE FROM K"));
    try {
        write.exec();
        FAIL() << "read-only transaction wrote";
    } catch (const DbError &e) {
        // The error text is Firebird's own, so the check looks only for "read-only".
        EXPECT_TRUE(e.message().contains("read-only")) << e.message().toStdString();
    }
}

// The duplicate key throws before unit.commit is reached, and the unit is destroyed during
// unwinding. The next unit's commit must then write key 21 without key 20 from the failed unit.
TEST(FbTransaction, ChangeUnitNeverCommitsHalfAChange)
{
    Clients c;
    Query ins(c.tran, fb::Sql("INSERT INTO K (ISN, GNOS) VALUES (:ISN, 'x')"));
    try {
        ChangeUnit unit(c.tran);
        ins.exec({{"ISN", 20}}); // the first statement succeeds
        ins.exec({{"ISN", 1}});  // the second fails: duplicate key
        unit.commit();
        FAIL() << "duplicate accepted";
    } catch (const DbError &) {
    }
    // A later save's commit retaining does not carry the failed change's first statement.
    {
        ChangeUnit unit(c.tran);
        ins.exec({{"ISN", 21}});
        unit.commit();
    }
    Transaction other(c.db, TransactionParams::readOnlyCommitted());
    EXPECT_EQ(countRows(other, QStringLiteral("ISN = 20")), 0);
    EXPECT_EQ(countRows(other, QStringLiteral("ISN = 21")), 1);
}

TEST(FbConnection, CharacterSetsAndDialects)
{
    Clients c;
    // Disconnected first, so the other attachments below are the only ones on the file.
    c.db.disconnect();

    // The document engine's UNICODE_FSS connection reads the same Latvian text.
    Database utf(ConnectionParams::withSettings(c.file.path(), QStringLiteral("UNICODE_FSS")));
    utf.connect();
    {
        Transaction t(utf);
        Query q(t, fb::Sql("SELECT GNOS FROM K WHERE ISN = 2"));
        EXPECT_EQ(q.scalar().toString(), QStringLiteral("Bērziņš"));
        Query w(t, fb::Sql("UPDATE K SET GNOS = :G WHERE ISN = 1"));
        w.exec({{"G", QStringLiteral("Žagata")}});
        t.commit();
    }
    utf.disconnect();

    // The free reports' connection: no character set, SQL dialect 1.
    ConnectionParams p = ConnectionParams::withSettings(c.file.path(), QString());
    // Dialect 1 with an empty character set. DATE is still read back as the date stored in the
    // fixture.
    p.sqlDialect = 1;
    Database d1(p);
    d1.connect();
    Transaction t(d1);
    Query q(t, fb::Sql("SELECT GNOS, DATUMS FROM K WHERE ISN = :ISN"));
    q.setParam("ISN", 1);
    q.open();
    EXPECT_EQ(q.field("GNOS").asString(), QStringLiteral("Žagata"));
    // The same query opens again with a new parameter, with no new statement.
    q.setParam("ISN", 2);
    q.open();
    EXPECT_EQ(q.field("DATUMS").asDate(), QDate(2024, 2, 1));
}

// Calculated columns are registered by name before setColumns. A name that matches a field, like
// SUMMA, shows the calculation instead. Only the first header is given, so column 0 is titled
// "Klients". For example, row 1's LABEL joins text of column 1 and column 0 into "Bērziņš (2)". A
// calculated column maps to field -1.
TEST(FbDataSetModel, CalculatedColumnsStandWhereTheColumnsNameThem)
{
    Clients c;
    DataSet ds(c.tran);
    setStatements(ds);
    DataSetModel model(&ds);
    model.setCalculated(QStringLiteral("LABEL"), [&ds](int row) {
        return ds.text(row, 1) + QStringLiteral(" (") + ds.text(row, 0) + QLatin1Char(')');
    });
    // A calculated column of a field's name shows instead of the field.
    model.setCalculated(QStringLiteral("SUMMA"), [](int) { return QStringLiteral("*"); });
    model.setColumns({QStringLiteral("LABEL"), QStringLiteral("GNOS"), QStringLiteral("SUMMA")},
                     {QStringLiteral("Klients")});
    ds.open();
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Bērziņš (2)"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Bērziņš"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("*"));
    EXPECT_EQ(model.fieldOfColumn(0), -1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Klients"));
}
