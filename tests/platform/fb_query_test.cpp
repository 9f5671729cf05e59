#include "platform/fb/database.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace fb;
using testsupport::TestConnection;

namespace {

void createTypesTable(Transaction &t)
{
    t.executeImmediate(QStringLiteral(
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
    QByteArray allBytes;
    for (int i = 0; i < 40; ++i)
        allBytes.append(char(i * 6 + 11));
    const QString latvian = QStringLiteral("Ģirts Šķēle, āčēģīķļņšūž");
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
              QStringLiteral("INSERT INTO T VALUES (:ISN, :S, :I, :B, :N, :D, :DBL, :F, :DT, :TM,"
                             " :TS, :C, :V, :O, :BT, :BB)"));
    ins.exec(values);
    Query nulls(c.tran,
                QStringLiteral("INSERT INTO T (ISN, S, N, DT, V, O, BT) VALUES (2, :S, :N,"
                               " :DT, :V, :O, :BT)"));
    nulls.exec({{"S", QVariant()},
                {"N", QVariant()},
                {"DT", QVariant()},
                {"V", QVariant()},
                {"O", QVariant()},
                {"BT", QVariant()}});
    c.tran.commitRetaining();

    Query q(c.tran, QStringLiteral("SELECT * FROM T ORDER BY ISN"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("s").asInt(), -32000);
    EXPECT_EQ(q.field("I").asInt(), 2000000000);
    EXPECT_EQ(q.field("B").asLongLong(), 9000000000000000000LL);
    EXPECT_EQ(q.field("N").asString(), QStringLiteral("1234567890123.45"));
    EXPECT_EQ(q.field("D").asString(), QStringLiteral("12345678901234.5678"));
    EXPECT_DOUBLE_EQ(q.field("DBL").asDouble(), 0.1);
    EXPECT_DOUBLE_EQ(q.field("F").asDouble(), 1.5);
    EXPECT_EQ(q.field("DT").asDate(), QDate(2026, 2, 28));
    EXPECT_EQ(q.field("DT").asString(), QStringLiteral("28.02.2026"));
    EXPECT_EQ(q.field("TM").asTime(), QTime(23, 59, 58));
    EXPECT_EQ(q.field("TS").asDateTime(), QDateTime(QDate(1900, 1, 1), QTime(12, 30, 15)));
    EXPECT_EQ(q.field("C").asString(), QStringLiteral("T")); // CHAR without its padding
    EXPECT_TRUE(q.field("C").asBool());
    EXPECT_EQ(q.field("V").asString(), latvian);
    EXPECT_EQ(q.field("O").asBytes(), allBytes);
    EXPECT_EQ(q.field("BT").asString(), latvian.repeated(400));
    EXPECT_EQ(q.field("BB").asBytes(), allBytes.repeated(2000));
    EXPECT_TRUE(q.next());
    for (const char *name : {"S", "N", "DT", "V", "O", "BT", "TM"}) {
        EXPECT_TRUE(q.field(QString::fromLatin1(name)).isNull()) << name;
        EXPECT_EQ(q.field(QString::fromLatin1(name)).asString(), QString()) << name;
    }
    EXPECT_EQ(q.field("N").asDouble(), 0.0);
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(q.eof());
}

TEST(FbQuery, ScaledNumericsRoundHalfAwayFromZero)
{
    TestConnection c;
    c.tran.executeImmediate(QStringLiteral("CREATE TABLE M (ISN INTEGER, N NUMERIC(15,2))"));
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
    Query ins(c.tran, QStringLiteral("INSERT INTO M VALUES (:ISN, :N)"));
    Query sel(c.tran, QStringLiteral("SELECT N FROM M WHERE ISN = :ISN"));
    int isn = 0;
    for (const auto &cs : cases) {
        ins.exec({{"ISN", ++isn}, {"N", cs.in}});
        sel.setParam("ISN", isn);
        sel.open();
        EXPECT_EQ(sel.field("N").asString(), QString::fromLatin1(cs.stored)) << cs.in;
    }
}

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
    c.tran.executeImmediate(QStringLiteral("CREATE TABLE P (A INTEGER, B VARCHAR(20))"));
    c.tran.commit();
    Query ins(c.tran, QStringLiteral("INSERT INTO P VALUES (:A, :B)"));
    ins.exec({{"A", 1}, {"B", QStringLiteral("x:y")}});
    ins.exec({{"A", 2}, {"B", QStringLiteral("z")}});
    Query q(c.tran, QStringLiteral("SELECT COUNT(*) FROM P WHERE A = :V OR A + 1 = :V"));
    q.setParam("v", 2);
    EXPECT_EQ(q.scalar().toInt(), 2);
}

TEST(FbQuery, ReturningGivesTheRowsOwnKey)
{
    TestConnection c;
    c.tran.executeImmediate(QStringLiteral("CREATE SEQUENCE XGEN"));
    c.tran.executeImmediate(
            QStringLiteral("CREATE TABLE X (ISN INTEGER NOT NULL PRIMARY KEY, GNOS VARCHAR(10))"));
    c.tran.commit();
    Query ins(c.tran,
              QStringLiteral("INSERT INTO X (ISN, GNOS) VALUES (NEXT VALUE FOR XGEN, :GNOS)"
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
    c.tran.executeImmediate(QStringLiteral("CREATE TABLE U (A INTEGER NOT NULL PRIMARY KEY)"));
    c.tran.commit();
    Query ins(c.tran, QStringLiteral("INSERT INTO U VALUES (:A)"));
    ins.exec({{"A", 1}});
    try {
        ins.exec({{"A", 1}});
        FAIL() << "duplicate accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("violation of PRIMARY or UNIQUE KEY constraint"))
                << e.message().toStdString();
        EXPECT_NE(e.gdsCode(), 0);
    }
    Query bad(c.tran, QStringLiteral("SELECT NOSUCH FROM U"));
    EXPECT_THROW(bad.open(), DbError);
    Query missing(c.tran, QStringLiteral("SELECT A FROM U WHERE A = :A"));
    missing.clearParams();
    EXPECT_THROW(missing.open(), DbError);
}
