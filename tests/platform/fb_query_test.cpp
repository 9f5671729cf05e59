/*
 * Tests of the database layer's queries against a fresh test database, run through a connection
 * whose transaction every query is bound to. Each test creates its tables in that transaction,
 * binds values by name from a QVariantMap or with setParam, and reads them back through the
 * query's current row, by field name or by index. Fixed statements are wrapped in fb::Sql, while
 * statements built at run time go through fb::SqlTestDoor::of. The tests pin down what is stored,
 * what is refused with a DbError or CodePageError, how parameter names are parsed, and what
 * happens when a transaction ends while its rows are being read.
 */
#include "platform/fb/database.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fb;
using testsupport::TestConnection;

namespace {

// One column for each stored type that the round-trip test reads back. The commit makes the new
// table usable by the statements that follow.
void createTypesTable(Transaction &t)
{
    t.executeImmediate(fb::Sql(
            "CREATE TABLE T (ISN INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT,"
            " N NUMERIC(15,2), D DECIMAL(18,4), DBL DOUBLE PRECISION, F FLOAT, DT DATE, TM TIME,"
            " TS TIMESTAMP, C CHAR(5), V VARCHAR(250), O VARCHAR(40) CHARACTER SET OCTETS,"
            " BT BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY)"));
    t.commit();
}

} // namespace

TEST(FbQuery, EveryStoredTypeRoundTrips)
{
    TestConnection c;
    createTypesTable(c.tran);
    // Forty bytes 11, 17, … 245 (39 × 6 + 11), spread over almost the whole byte range, many of
    // them not text in any code page.
    QByteArray allBytes;
    for (int i = 0; i < 40; ++i)
        allBytes.append(char(i * 6 + 11));
    const QString latvian = QStringLiteral("Ģirts Šķēle, āčēģīķļņšūž");
    // Each value sits near the edge of its type: -32000 is close to the SMALLINT floor, and 9·10¹⁸
    // is close to the BIGINT ceiling. N uses all 15 digits of NUMERIC(15,2). D is given as text
    // because a double cannot carry its 18 significant digits. The blobs are tens of kilobytes
    // (2000 × 40 = 80,000 bytes).
    const QVariantMap values{{"ISN", 1},
                             {"S", -32000},
                             {"I", 2000000000},
                             {"B", qlonglong(9000000000000000000LL)},
                             {"N", 1234567890123.45},
                             {"D", QStringLiteral("12345678901234.5678")},
                             {"DBL", 0.1},
                             {"F", 1.5},
                             {"DT", QDate(2026, 2, 28)},
                             {"TM", QTime(23, 59, 58)},
                             {"TS", QDateTime(QDate(1900, 1, 1), QTime(12, 30, 15))},
                             {"C", QStringLiteral("T")},
                             {"V", latvian},
                             {"O", allBytes},
                             {"BT", latvian.repeated(400)},
                             {"BB", allBytes.repeated(2000)}};
    Query ins(c.tran,
              fb::Sql("INSERT INTO T VALUES (:ISN, :S, :I, :B, :N, :D, :DBL, :F, :DT, :TM,"
                      " :TS, :C, :V, :O, :BT, :BB)"));
    ins.exec(values);
    // Nulls are bound explicitly for the named columns, and the columns the insert does not list
    // (I, B, TM and others) are left null too.
    Query nulls(c.tran,
                fb::Sql("INSERT INTO T (ISN, S, N, DT, V, O, BT) VALUES (2, :S, :N,"
                        " :DT, :V, :O, :BT)"));
    nulls.exec({{"S", QVariant()},
                {"N", QVariant()},
                {"DT", QVariant()},
                {"V", QVariant()},
                {"O", QVariant()},
                {"BT", QVariant()}});
    // Commits while keeping the transaction open, so the select below runs in the same transaction
    // object.
    c.tran.commitRetaining();

    Query q(c.tran, fb::Sql("SELECT * FROM T ORDER BY ISN"));
    // The iterator only moves the query between rows, and the fields are read from q itself.
    const auto rows = q.rows();
    auto row = rows.begin();
    ASSERT_FALSE(row == rows.end());
    // Lower-case "s" finds column S, so lookup by field name ignores case.
    EXPECT_EQ(q.field("s").asInt(), -32000);
    EXPECT_EQ(q.field("I").asInt(), 2000000000);
    EXPECT_EQ(q.field("B").asLongLong(), 9000000000000000000LL);
    EXPECT_EQ(q.field("N").asString(), QStringLiteral("1234567890123.45"));
    EXPECT_EQ(q.field("D").asString(), QStringLiteral("12345678901234.5678"));
    EXPECT_DOUBLE_EQ(q.field("DBL").asDouble(), 0.1);
    EXPECT_DOUBLE_EQ(q.field("F").asDouble(), 1.5);
    EXPECT_EQ(q.field("DT").asDate(), QDate(2026, 2, 28));
    // A date read as text comes out day first, with dots.
    EXPECT_EQ(q.field("DT").asString(), QStringLiteral("28.02.2026"));
    EXPECT_EQ(q.field("TM").asTime(), QTime(23, 59, 58));
    EXPECT_EQ(q.field("TS").asDateTime(), QDateTime(QDate(1900, 1, 1), QTime(12, 30, 15)));
    // The CHAR(5) column holds "T" padded to five characters, but the padding is not returned. The
    // same text reads as true.
    EXPECT_EQ(q.field("C").asString(), QStringLiteral("T")); // CHAR without its padding
    EXPECT_TRUE(q.field("C").asBool());
    EXPECT_EQ(q.field("V").asString(), latvian);
    EXPECT_EQ(q.field("O").asBytes(), allBytes);
    EXPECT_EQ(q.field("BT").asString(), latvian.repeated(400));
    EXPECT_EQ(q.field("BB").asBytes(), allBytes.repeated(2000));
    ++row;
    ASSERT_FALSE(row == rows.end());
    // TM was never given a value in either insert, yet it is null in the second row all the same.
    // Every null reads back as an empty string.
    for (const char *name : {"S", "N", "DT", "V", "O", "BT", "TM"}) {
        EXPECT_TRUE(q.field(QString::fromLatin1(name)).isNull()) << name;
        EXPECT_EQ(q.field(QString::fromLatin1(name)).asString(), QString()) << name;
    }
    // A null number read as a double gives 0.0, not an error.
    EXPECT_EQ(q.field("N").asDouble(), 0.0);
    ++row;
    // Exactly two rows: the full one and the one with nulls.
    EXPECT_TRUE(row == rows.end());
}

TEST(FbQuery, ScaledNumericsRoundHalfAwayFromZero)
{
    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE TABLE M (ISN INTEGER, N NUMERIC(15,2))"));
    c.tran.commit();
    const struct
    {
        double in;
        const char *stored;
    } cases[] = {{2.675, "2.68"},
                 {-2.675, "-2.68"},
                 {1.005, "1.01"},
                 {0.004, "0.00"},
                 {21474836.475, "21474836.48"},
                 {-0.005, "-0.01"}};
    Query ins(c.tran, fb::Sql("INSERT INTO M VALUES (:ISN, :N)"));
    Query sel(c.tran, fb::Sql("SELECT N FROM M WHERE ISN = :ISN"));
    int isn = 0;
    for (const auto &cs : cases) {
        ins.exec({{"ISN", ++isn}, {"N", cs.in}});
        sel.setParam("ISN", isn);
        // Reopening for each case reads the row just inserted under the new ISN.
        sel.open();
        EXPECT_EQ(sel.field("N").asString(), QString::fromLatin1(cs.stored)) << cs.in;
    }
}

// Each :NAME outside quotes, double-quoted identifiers and comments becomes "?". Names are
// upper-cased (":a" becomes "A") and listed once per occurrence, so a repeated name binds every
// position it appears in.
TEST(FbQuery, NamedParameters)
{
    const struct
    {
        const char *sql;
        const char *expected;
        QStringList names;
    } cases[] = {
            {"SELECT * FROM T WHERE A = :A OR B = :a",
             "SELECT * FROM T WHERE A = ? OR B = ?",
             {"A", "A"}},
            {"SELECT ':X' FROM T WHERE A = :Y", "SELECT ':X' FROM T WHERE A = ?", {"Y"}},
            {"SELECT 'it''s :X' FROM T -- :C\nWHERE A=:Z /* :D */",
             "SELECT 'it''s :X' FROM T -- :C\nWHERE A=? /* :D */",
             {"Z"}},
            {"SELECT \"A:B\" FROM T WHERE X=:OLD_ISN",
             "SELECT \"A:B\" FROM T WHERE X=?",
             {"OLD_ISN"}},
    };
    for (const auto &cs : cases) {
        const ParsedSql p = ParsedSql::parse(QString::fromLatin1(cs.sql));
        EXPECT_EQ(p.sql, QString::fromLatin1(cs.expected));
        EXPECT_EQ(p.names, cs.names);
    }

    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE TABLE P (A INTEGER, B VARCHAR(20))"));
    c.tran.commit();
    Query ins(c.tran, fb::Sql("INSERT INTO P VALUES (:A, :B)"));
    ins.exec({{"A", 1}, {"B", QStringLiteral("x:y")}});
    ins.exec({{"A", 2}, {"B", QStringLiteral("z")}});
    // One setParam("v") fills both :V positions. With V = 2, row A = 2 matches the first test and
    // row A = 1 matches A + 1 = 2, so the count is 2.
    Query q(c.tran, fb::Sql("SELECT COUNT(*) FROM P WHERE A = :V OR A + 1 = :V"));
    q.setParam("v", 2);
    EXPECT_EQ(q.scalar().toInt(), 2);
}

// The new sequence starts at 1, so the first two inserts return 1 and 2. The RETURNING value is
// read through the insert query's own fields.
TEST(FbQuery, ReturningGivesTheRowsOwnKey)
{
    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE SEQUENCE XGEN"));
    c.tran.executeImmediate(
            fb::Sql("CREATE TABLE X (ISN INTEGER NOT NULL PRIMARY KEY, GNOS VARCHAR(10))"));
    c.tran.commit();
    Query ins(c.tran,
              fb::Sql("INSERT INTO X (ISN, GNOS) VALUES (NEXT VALUE FOR XGEN, :GNOS)"
                      " RETURNING ISN"));
    ins.exec({{"GNOS", QStringLiteral("a")}});
    EXPECT_EQ(ins.field("ISN").asInt(), 1);
    ins.exec({{"GNOS", QStringLiteral("b")}});
    EXPECT_EQ(ins.field("isn").asInt(), 2);
    EXPECT_EQ(ins.rowsAffected(), 1u);
}

TEST(FbQuery, ErrorsCarryFirebirdsText)
{
    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE TABLE U (A INTEGER NOT NULL PRIMARY KEY)"));
    c.tran.commit();
    Query ins(c.tran, fb::Sql("INSERT INTO U VALUES (:A)"));
    // The second insert of key 1 breaks the primary key. Its DbError keeps Firebird's message and
    // a non-zero GDS code.
    ins.exec({{"A", 1}});
    try {
        ins.exec({{"A", 1}});
        FAIL() << "duplicate accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("violation of PRIMARY or UNIQUE KEY constraint"))
                << e.message().toStdString();
        EXPECT_NE(e.gdsCode(), 0);
    }
    Query bad(c.tran, fb::Sql("SELECT NOSUCH FROM U"));
    EXPECT_THROW(bad.open(), DbError);
    Query missing(c.tran, fb::Sql("SELECT A FROM U WHERE A = :A"));
    // With :A left unbound, opening the query must fail rather than run without a value.
    missing.clearParams();
    EXPECT_THROW(missing.open(), DbError);
}

TEST(FbQuery, ARowHeldByAnotherWorkstationIsExplainedOnceBeforeFirebirdsText)
{
    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE TABLE U (A INTEGER NOT NULL PRIMARY KEY, B "
                                    "INTEGER)"));
    c.tran.commit();
    Query(c.tran, fb::Sql("INSERT INTO U VALUES (1, 0)")).exec();
    c.tran.commit();

    // A second connection stands in for another workstation. Its uncommitted update holds row 1
    // until the rollback further down.
    Database other(c.db.params());
    other.connect();
    Transaction holding(other);
    // Starts the holding transaction explicitly, so the update below runs inside it and keeps the
    // row locked.
    holding.startIfNeeded();
    Query(holding, fb::Sql("UPDATE U SET B=1 WHERE A=1")).exec();

    const QString reason
            = QStringLiteral("Šo ierakstu pašlaik maina cita darbstacija. Mēģiniet vēlreiz.\n");
    // Both an update and a delete of the held row must fail. The message must begin with the
    // Latvian explanation, exactly once, with Firebird's conflict text following it.
    for (const char *change : {"UPDATE U SET B=2 WHERE A=1", "DELETE FROM U WHERE A=1"}) {
        try {
            Query(c.tran, fb::SqlTestDoor::of(QString::fromLatin1(change))).exec();
            FAIL() << "a held row changed: " << change;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(reason)) << e.message().toStdString();
            EXPECT_EQ(e.message().count(reason), 1) << e.message().toStdString();
            // Firebird's own text stays whole after it.
            EXPECT_TRUE(e.message().contains(QStringLiteral("update conflicts with concurrent "
                                                            "update"))
                        || e.message().contains(QStringLiteral("lock conflict")))
                    << e.message().toStdString();
        }
        // Rolls back the failed change so the next case starts with a clean transaction.
        c.tran.rollback();
    }

    // Any other failure keeps Firebird's text alone.
    holding.rollback();
    Query ins(c.tran, fb::Sql("INSERT INTO U VALUES (1, 0)"));
    try {
        ins.exec();
        FAIL() << "duplicate accepted";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.message().contains(reason)) << e.message().toStdString();
    }
}

namespace {

// Three rows A, B, C in table R.
void createThreeRows(TestConnection &c)
{
    c.tran.executeImmediate(fb::Sql("CREATE TABLE R (ISN INTEGER, GNOS VARCHAR(10))"));
    c.tran.commit();
    Query ins(c.tran, fb::Sql("INSERT INTO R VALUES (:ISN, :GNOS)"));
    for (int i = 0; i < 3; ++i)
        ins.exec({{"ISN", i + 1}, {"GNOS", QString(QChar(u'A' + i))}});
    // Commits while keeping the transaction open, so the callers can query R at once.
    c.tran.commitRetaining();
}

} // namespace

// Each call to rows() starts again from the first row, so two loops see ABC twice. A field can be
// read by name or by index.
TEST(FbQuery, RowsVisitsEveryRowFromTheFirst)
{
    TestConnection c;
    createThreeRows(c);
    Query q(c.tran, fb::Sql("SELECT GNOS FROM R WHERE ISN >= :FROM ORDER BY ISN"));
    q.setParam("FROM", 1);
    QString seen;
    for (const Query &row : q.rows())
        seen += row.field("GNOS").asString();
    for (const Query &row : q.rows()) // a second loop reads the rows again
        seen += row.field(0).asString();
    EXPECT_EQ(seen, QStringLiteral("ABCABC"));

    // With FROM = 9 no row matches, so the loop body never runs and nothing is counted.
    q.setParam("FROM", 9);
    int rows = 0;
    for (const Query &row : q.rows())
        rows += row.fieldCount();
    EXPECT_EQ(rows, 0);
}

// Committing or rolling back inside the loop closes the cursor. The iterator's next step then
// throws DbError, after exactly one row has been seen. The lambdas capture nothing, so they
// convert to plain function pointers.
TEST(FbQuery, EndingTheTransactionInsideARowLoopIsAnError)
{
    const struct
    {
        const char *name;
        void (*end)(Transaction &);
    } cases[] = {{"commit",
                  [](Transaction &t) {
                      t.commit();
                  }},
                 {"rollback", [](Transaction &t) {
                      t.rollback();
                  }}};
    for (const auto &cs : cases) {
        TestConnection c;
        createThreeRows(c);
        Query q(c.tran, fb::Sql("SELECT GNOS FROM R ORDER BY ISN"));
        QString seen;
        EXPECT_THROW(
                {
                    for (const Query &row : q.rows()) {
                        seen += row.field(0).asString();
                        cs.end(c.tran);
                    }
                },
                DbError)
                << cs.name;
        EXPECT_EQ(seen, QStringLiteral("A")) << cs.name;

        // Outside a loop too, ending the transaction leaves the opened query without a row to
        // read. Opening it again starts a new transaction and reads from the top.
        q.open();
        cs.end(c.tran);
        EXPECT_THROW(q.field(0), DbError) << cs.name;
        q.open(); // opening again starts afresh
        EXPECT_EQ(q.field(0).asString(), QStringLiteral("A")) << cs.name;
    }

    // A commit retaining keeps the cursors: the loop reads every row.
    TestConnection c;
    createThreeRows(c);
    Query q(c.tran, fb::Sql("SELECT GNOS FROM R ORDER BY ISN"));
    QString seen;
    // commitRetaining keeps the transaction and its cursor, so all three rows are read.
    for (const Query &row : q.rows()) {
        seen += row.field(0).asString();
        c.tran.commitRetaining();
    }
    EXPECT_EQ(seen, QStringLiteral("ABC"));
}

// Every over-long value must be refused, never cut down to fit. Ten 'ā' fit VARCHAR(10), while 11
// letters, 4 for CHAR(3) and 9 bytes for OCTETS(8) do not. The 65546 case checks that the length
// is not wrapped to 16 bits: 65546 mod 65536 = 10, which would otherwise pass for a short value.
TEST(FbQuery, TextLongerThanItCanHoldIsRefused)
{
    TestConnection c;
    c.tran.executeImmediate(
            fb::Sql("CREATE TABLE L (ISN INTEGER, V VARCHAR(10), W VARCHAR(32765), C CHAR(3),"
                    " O VARCHAR(8) CHARACTER SET OCTETS, BT BLOB SUB_TYPE TEXT)"));
    c.tran.commit();
    const struct
    {
        const char *column;
        QVariant value;
        bool stored;
    } cases[] = {
            {"V", QString(10, u'ā'), true},
            {"V", QString(11, u'a'), false},
            {"C", QStringLiteral("abcd"), false},
            {"O", QByteArray(9, 'x'), false},
            {"W", QString(32765, u'a'), true},
            {"W", QString(32766, u'a'), false},
            {"W", QString(65546, u'a'), false}, // its length modulo 65,536 is 10
            {"BT", QString(70000, u'a'), true}, // a blob has no such limit
    };
    Query count(c.tran, fb::Sql("SELECT COUNT(*) FROM L"));
    int isn = 0;
    int stored = 0;
    for (const auto &cs : cases) {
        const QString column = QString::fromLatin1(cs.column);
        Query ins(c.tran,
                  fb::SqlTestDoor::of(
                          QStringLiteral("INSERT INTO L (ISN, %1) VALUES (:ISN, :X)").arg(column)));
        if (cs.stored) {
            ins.exec({{"ISN", ++isn}, {"X", cs.value}});
            ++stored;
            Query back(c.tran,
                       fb::SqlTestDoor::of(
                               QStringLiteral("SELECT %1 FROM L WHERE ISN = :ISN").arg(column)));
            back.setParam("ISN", isn);
            EXPECT_EQ(back.scalar(), cs.value) << cs.column;
        } else {
            EXPECT_THROW(ins.exec({{"ISN", ++isn}, {"X", cs.value}}), DbError)
                    << cs.column << " " << cs.value.toString().size();
        }
        // A refused insert stores nothing, so the count grows only with the stored cases.
        EXPECT_EQ(count.scalar().toInt(), stored) << cs.column;
    }

    // A name typed longer than its column finds nothing rather than a shorter name.
    Query find(c.tran, fb::Sql("SELECT COUNT(*) FROM L WHERE W = :W"));
    // 65,541 characters wrap to 5 in 16 bits. The look-up must throw rather than compare against
    // five letters.
    find.setParam("W", QString(65536, u'a') + QStringLiteral("aaaaa"));
    EXPECT_THROW(find.scalar(), DbError);
}

// The integer limits come from the storage type. NUMERIC(15,2) keeps 100 × value in 64 bits:
// 9.2·10¹⁸ fits and 9.3·10¹⁸ does not. NUMERIC(4,2) is stored as a SMALLINT, so 327.67 gives
// 32767, the largest value, while 400 gives 40000, which is too big. NaN and infinities are
// refused even for DOUBLE PRECISION.
TEST(FbQuery, NumbersAColumnCannotHoldAreRefused)
{
    TestConnection c;
    c.tran.executeImmediate(
            fb::Sql("CREATE TABLE M (ISN INTEGER, N NUMERIC(15,2), S NUMERIC(4,2), I INTEGER, "
                    "D DOUBLE PRECISION)"));
    c.tran.commit();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *column;
        double value;
        const char *stored; // null: refused
    } cases[] = {
            {"N", 92000000000000000.0, "92000000000000000.00"},
            {"N", -92000000000000000.0, "-92000000000000000.00"},
            {"N", 93000000000000000.0, nullptr},
            {"N", 1e20, nullptr},
            {"N", -1e20, nullptr},
            {"N", nan, nullptr},
            {"N", inf, nullptr},
            {"N", -inf, nullptr},
            {"S", 327.67, "327.67"},
            {"S", 400.0, nullptr},
            {"I", 2147483647.0, "2147483647"},
            {"I", 1e20, nullptr},
            {"I", nan, nullptr},
            // Money columns are DOUBLE PRECISION: no NaN or infinity there either.
            {"D", nan, nullptr},
            {"D", inf, nullptr},
            {"D", -inf, nullptr},
    };
    int isn = 0;
    for (const auto &cs : cases) {
        const QString column = QString::fromLatin1(cs.column);
        Query ins(c.tran,
                  fb::SqlTestDoor::of(
                          QStringLiteral("INSERT INTO M (ISN, %1) VALUES (:ISN, :X)").arg(column)));
        ++isn;
        if (!cs.stored) {
            EXPECT_THROW(ins.exec({{"ISN", isn}, {"X", cs.value}}), DbError)
                    << cs.column << " " << cs.value;
            continue;
        }
        ins.exec({{"ISN", isn}, {"X", cs.value}});
        Query back(c.tran,
                   fb::SqlTestDoor::of(
                           QStringLiteral("SELECT %1 FROM M WHERE ISN = :ISN").arg(column)));
        back.setParam("ISN", isn);
        back.open();
        EXPECT_EQ(back.field(0).asString(), QString::fromLatin1(cs.stored)) << cs.value;
    }
    Query count(c.tran, fb::Sql("SELECT COUNT(*) FROM M"));
    // Four rows are stored: ±92·10¹⁵, 327.67 and 2147483647.
    EXPECT_EQ(count.scalar().toInt(), 4);
}

// Text bound to any statement, by any door, is stored exactly or refused by the one error type,
// naming the characters: never with substitutes (SUB). Typed text is composed first, so a letter
// given as "a" and a combining macron is the code page's "ā". Bytes bound to OCTETS stay bytes.
TEST(FbQuery, TextTheCodePageCannotHoldIsRefusedWhereValuesAreBound)
{
    TestConnection c;
    c.tran.executeImmediate(fb::Sql("CREATE TABLE P (ISN INTEGER, V VARCHAR(40), "
                                    "O VARCHAR(8) CHARACTER SET OCTETS, BT BLOB SUB_TYPE TEXT)"));
    c.tran.commit();
    const struct
    {
        const char *column;
        QVariant value;
        QVariant stored; // invalid: refused
        // Characters the code page lacks are listed once each, in the order they first appear.
        // "Иванов" repeats в, so it names "Ивано".
        QString refused; // the characters named
    } cases[] = {
            {"V", QStringLiteral("Иванов"), {}, QStringLiteral("Ивано")},
            {"V", QStringLiteral("Dok\u200D1"), {}, QStringLiteral("\u200D")},
            {"V", QStringLiteral("a😀"), {}, QStringLiteral("😀")},
            {"BT", QStringLiteral("Līgums Ω"), {}, QStringLiteral("Ω")},
            {"V", QStringLiteral("Ba\u0304rta"), QStringLiteral("Bārta"), {}},
            {"V", QStringLiteral("Šķēle ‚–€"), QStringLiteral("Šķēle ‚–€"), {}},
            {"BT", QStringLiteral("Ke\u0304ninš"), QStringLiteral("Kēninš"), {}},
            {"O", QByteArray("\x1A\x81\xFF", 3), QByteArray("\x1A\x81\xFF", 3), {}},
    };
    int isn = 0;
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.value.toString().toStdString());
        const QString column = QString::fromLatin1(cs.column);
        Query ins(c.tran,
                  fb::SqlTestDoor::of(
                          QStringLiteral("INSERT INTO P (ISN, %1) VALUES (:ISN, :X)").arg(column)));
        ++isn;
        if (!cs.stored.isValid()) {
            try {
                ins.exec({{"ISN", isn}, {"X", cs.value}});
                ADD_FAILURE() << "stored";
            } catch (const CodePageError &e) {
                EXPECT_EQ(e.characters(), cs.refused);
                // The error names the parameter as it is written in the statement, here X.
                EXPECT_EQ(e.parameter(), QStringLiteral("X"));
            }
            continue;
        }
        ins.exec({{"ISN", isn}, {"X", cs.value}});
        Query back(c.tran,
                   fb::SqlTestDoor::of(
                           QStringLiteral("SELECT %1 FROM P WHERE ISN = :ISN").arg(column)));
        back.setParam("ISN", isn);
        EXPECT_EQ(back.scalar(), cs.stored);
    }
    Query count(c.tran, fb::Sql("SELECT COUNT(*) FROM P"));
    EXPECT_EQ(count.scalar().toInt(), 4);
    // No substitute character (ASCII 26) may have reached V in any stored row.
    Query subs(c.tran, fb::Sql("SELECT COUNT(*) FROM P WHERE POSITION(ASCII_CHAR(26) IN V) > 0"));
    EXPECT_EQ(subs.scalar().toInt(), 0);
    // A look-up stores nothing: a name in another script finds nothing, one typed with a
    // combining mark finds the composed one.
    Query find(c.tran, fb::Sql("SELECT COUNT(*) FROM P WHERE V = :V"));
    // In a look-up, text the code page cannot hold is not an error: it matches nothing.
    find.setParam("V", QStringLiteral("Иванов"));
    EXPECT_EQ(find.scalar().toInt(), 0);
    // The combining macron is composed before the look-up, so it finds the stored "Bārta".
    find.setParam("V", QStringLiteral("Ba\u0304rta"));
    EXPECT_EQ(find.scalar().toInt(), 1);

    // The refusal's own words, for a door that has no box to name.
    Query ins(c.tran, fb::Sql("INSERT INTO P (ISN, V) VALUES (99, :V)"));
    // The message names only ✓, which shows the no-break space is a character the code page holds.
    ins.setParam("V", QStringLiteral("Tikšanās\u00A0✓"));
    try {
        ins.exec();
        ADD_FAILURE() << "stored";
    } catch (const CodePageError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Tekstā ir rakstzīmes, kuru nav Baltijas kodu tabulā "
                                 "(Windows-1257): ✓ !!!"));
    }
}
