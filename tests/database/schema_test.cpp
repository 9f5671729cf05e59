/*
 * Tests the main database schema. They cover splitting a script into statements the way isql does,
 * the tables and columns listed in data files for the main and dictionary databases, keys drawn
 * from generators, foreign keys that stop deletes, invoice header totals kept from their lines, a
 * dialect-1 connection reading the tables with dates, and creation refused over an existing file.
 * Most tests open a testsupport::SchemaConnection and run every query on its tran. SQL formatted
 * at run time is wrapped with fb::SqlTestDoor::of, while fixed text goes through fb::Sql.
 */
#include "database/schema.h"
#include "platform/fb/database.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fb;
using testsupport::SchemaConnection;

namespace {

// "TABLE COLUMN ..." per line.
QMap<QString, QStringList> expectedTables(const char *file)
{
    // The data file sits under the source tree named by CORVANTIS_SOURCE_DIR. Opening it is only
    // expected, so a missing file yields an empty map and no column is checked.
    QFile f(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/") + QLatin1String(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    QMap<QString, QStringList> tables;
    // Each line is split on spaces, with empty parts dropped, so blank lines add nothing. A table
    // listed twice keeps only its later line.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QStringList words
                = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            tables.insert(words.first(), words.mid(1));
    }
    return tables;
}

// Reuses one query, changing only the table parameter. Field names are trimmed because the
// catalogue pads them. Only the listed columns are checked, so extra columns in the database pass.
void expectColumns(Transaction &t, const QMap<QString, QStringList> &tables)
{
    Query q(t,
            fb::Sql("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                    " WHERE RDB$RELATION_NAME = :T"));
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        q.setParam("T", it.key());
        QStringList actual;
        // No row at all means the table is missing, which is reported once rather than once per
        // column.
        for (const Query &row : q.rows())
            actual << row.field(0).asString();
        EXPECT_FALSE(actual.isEmpty()) << "missing table " << it.key().toStdString();
        for (const QString &column : it.value())
            EXPECT_TRUE(actual.contains(column))
                    << it.key().toStdString() << "." << column.toStdString();
    }
}

// Reads one total of an invoice header as a double. The column name is formatted into the SQL, so
// it goes through SqlTestDoor.
double headerValue(Transaction &t, int isn, const char *column)
{
    Query q(t,
            fb::SqlTestDoor::of(QStringLiteral("SELECT %1 FROM O_PAVOUT_HD WHERE ISN = :ISN")
                                        .arg(QLatin1String(column))));
    q.setParam("ISN", isn);
    return q.scalar().toDouble();
}

} // namespace

// The semicolons inside the comments and in the ';' default must not split. SET TERM switches the
// terminator to '^' for the trigger body. The SET TERM lines themselves are not statements, which
// leaves three. Each statement ends without its terminator.
TEST(Schema, SplitsScriptsLikeIsql)
{
    const QString script
            = QStringLiteral("/* a; comment */ CREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
                             "-- line; comment\n"
                             "SET TERM ^ ;\n"
                             "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'a'; END^\n"
                             "SET TERM ; ^\n"
                             "CREATE INDEX I ON A (X);\n");
    const QStringList s = fb::splitScript(script);
    ASSERT_EQ(s.size(), 3);
    EXPECT_TRUE(s[0].endsWith(QStringLiteral("DEFAULT ';')")));
    EXPECT_TRUE(s[1].endsWith(QStringLiteral("NEW.X = 'a'; END")));
    EXPECT_TRUE(s[2].contains(QStringLiteral("CREATE INDEX I ON A (X)")));
}

TEST(Schema, EveryTableAndColumnExists)
{
    SchemaConnection c;
    expectColumns(c.tran, expectedTables("schema_tables.txt"));

    // The dictionary database has its own schema, so it gets its own file and connection.
    testsupport::TestDatabaseFile dict(QStringLiteral("dictionary"),
                                       testsupport::createDictionarySchemaDatabase);
    Database d(ConnectionParams::withSettings(dict.path(), QString()));
    d.connect();
    Transaction t(d);
    expectColumns(t, expectedTables("dictionary_tables.txt"));
}

// GEN_ID with a step of 0 reads the generator named after the table without moving it. Each insert
// must then take the next value: a generator at 4 gives keys 5 and 6.
TEST(Schema, NewRowsTakeTheirKeyFromTheGenerator)
{
    SchemaConnection c;
    const struct
    {
        const char *table;
        const char *insert;
    } cases[] = {
            {"N_BANKA", "INSERT INTO N_BANKA (GNOS) VALUES ('Banka') RETURNING ISN"},
            {"N_KLGRUPA", "INSERT INTO N_KLGRUPA (GNOS) VALUES ('Grupa') RETURNING ISN"},
            {"N_APMVEIDS", "INSERT INTO N_APMVEIDS (GNOS) VALUES ('Veids') RETURNING ISN"},
            {"N_AGENTS",
             "INSERT INTO N_AGENTS (UZVARDS, VARDS) VALUES ('Ozols', 'Jānis') RETURNING ISN"},
            {"N_PRGRUPA", "INSERT INTO N_PRGRUPA (GNOS) VALUES ('Grupa') RETURNING ISN"},
    };
    for (const auto &cs : cases) {
        Query gen(c.tran,
                  fb::SqlTestDoor::of(QStringLiteral("SELECT GEN_ID(%1GEN, 0) FROM RDB$DATABASE")
                                              .arg(QLatin1String(cs.table))));
        const int before = gen.scalar().toInt();
        Query ins(c.tran, fb::SqlTestDoor::of(QString::fromUtf8(cs.insert)));
        ins.exec();
        EXPECT_EQ(ins.field("ISN").asInt(), before + 1) << cs.table;
        ins.exec();
        EXPECT_EQ(ins.field("ISN").asInt(), before + 2) << cs.table;
    }
}

// A client row refers to the new group, so deleting the group must raise a DbError that mentions
// FOREIGN KEY. FAIL ends the test if the delete goes through.
TEST(Schema, ReferencedRowsCannotBeDeleted)
{
    SchemaConnection c;
    Query bank(c.tran, fb::Sql("INSERT INTO N_KLGRUPA (GNOS) VALUES ('G') RETURNING ISN"));
    bank.exec();
    const int group = bank.field("ISN").asInt();
    Query client(c.tran, fb::Sql("INSERT INTO N_KLIENTS (GNOS, ISKLGRUPA) VALUES ('K', :G)"));
    client.exec({{"G", group}});
    Query del(c.tran, fb::Sql("DELETE FROM N_KLGRUPA WHERE ISN = :G"));
    try {
        del.exec({{"G", group}});
        FAIL() << "a referenced client group was deleted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("FOREIGN KEY")) << e.message().toStdString();
    }
}

// Each line is rounded to cents before the header sums it. For the second line, 33.33 × 3 = 99.99,
// less 5 %, is 94.9905 and counts as 94.99, with VAT 19.95; added to the first line's 135.00 and
// 28.35 this gives 229.99 and 48.30.
TEST(Schema, InvoiceTotalsFollowTheLines)
{
    SchemaConnection c;
    Query service(c.tran, fb::Sql("INSERT INTO N_PRGRUPA (GNOS) VALUES ('G') RETURNING ISN"));
    service.exec();
    Query prece(c.tran,
                fb::Sql("INSERT INTO N_PRECE (ISPRGRUPA, GNOS) VALUES (:G, 'P') RETURNING ISN"));
    prece.exec({{"G", service.field("ISN").asInt()}});
    const int p = prece.field("ISN").asInt();
    Query hd(c.tran,
             fb::Sql("INSERT INTO O_PAVOUT_HD (DATUMS, NUMURS) VALUES ('01.03.2026', 'R-1')"
                     " RETURNING ISN"));
    hd.exec();
    const int h = hd.field("ISN").asInt();
    Query line(c.tran,
               fb::Sql("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS,"
                       " NODOKLIS, ATLAIDE) VALUES (:H, :P, :C, :D, :N, :A) RETURNING ISN"));
    auto totals = [&] {
        return std::tuple{headerValue(c.tran, h, "BEZPVNSUMMA"),
                          headerValue(c.tran, h, "PVNSUMMA"),
                          headerValue(c.tran, h, "KOPSUMMA")};
    };
    // 100 x 1.5 with 21 % VAT and a 10 % discount (stored negative).
    line.exec({{"H", h}, {"P", p}, {"C", 100.0}, {"D", 1.5}, {"N", 21.0}, {"A", -10.0}});
    const int first = line.field("ISN").asInt();
    EXPECT_EQ(totals(), std::tuple(135.0, 28.35, 163.35));
    line.exec({{"H", h}, {"P", p}, {"C", 33.33}, {"D", 3.0}, {"N", 21.0}, {"A", -5.0}});
    EXPECT_EQ(totals(), std::tuple(229.99, 48.30, 278.29));

    Query change(c.tran, fb::Sql("UPDATE O_PAVOUT_DT SET DAUDZUMS = 2 WHERE ISN = :I"));
    // The first line becomes 200 less 10 % = 180.00, with VAT 37.80, so the net becomes 180.00 +
    // 94.99 = 274.99.
    change.exec({{"I", first}});
    EXPECT_EQ(totals(), std::tuple(274.99, 57.75, 332.74));

    // A header written back with the totals it last read keeps them derived.
    Query writeBack(c.tran,
                    fb::Sql("UPDATE O_PAVOUT_HD SET BEZPVNSUMMA = 3, PVNSUMMA = 2,"
                            " KOPSUMMA = 1 WHERE ISN = :H"));
    // The header is written with made-up totals (3, 2, 1), and the totals read back unchanged,
    // still derived from the lines.
    writeBack.exec({{"H", h}});
    EXPECT_EQ(totals(), std::tuple(274.99, 57.75, 332.74));

    Query del(c.tran, fb::Sql("DELETE FROM O_PAVOUT_DT WHERE ISN = :I"));
    // Only the second line remains: 94.99 + 19.95 = 114.94.
    del.exec({{"I", first}});
    EXPECT_EQ(totals(), std::tuple(94.99, 19.95, 114.94));
}

TEST(Schema, DialectOneConnectionReadsDateTables)
{
    SchemaConnection c;
    // The fixture's own connection is closed before the same file is opened again with dialect 1.
    c.db.disconnect();
    ConnectionParams p = ConnectionParams::withSettings(c.file.path(), QString());
    p.sqlDialect = 1;
    Database d(p);
    d.connect();
    Transaction t(d);
    for (const char *table : {"O_ZURNALS",
                              "O_PAVOUT_HD",
                              "O_APMAKS_HD",
                              "N_LIGUMS",
                              "O_DIENAS",
                              "O_LOGON",
                              "O_OPERACIJAS"}) {
        Query q(t,
                fb::SqlTestDoor::of(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))));
        // Opening the SELECT * alone must succeed for each table; no rows are needed.
        EXPECT_NO_THROW(q.open()) << table;
    }
}

TEST(Schema, CreateRefusesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TOLMERA.GDB"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds text that is not a database. After the DbError, its bytes must be exactly
        // as written.
        f.write("not a database");
    }
    EXPECT_THROW(database::createMainDatabase(path), DbError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}
