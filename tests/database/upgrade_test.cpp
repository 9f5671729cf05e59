/*
 * Tests upgrading a main database from an older schema version to the current one. Each test
 * builds a file in an older shape, either the first schema or the current one with parts dropped
 * and the stamp set back through markSchemaVersion. It then fills rows, disconnects, runs
 * upgradeMainDatabase by path or on a connection, and checks the from and to versions, the stamp,
 * and that everyRow is unchanged apart from new empty columns. columnTypes must match a fresh
 * SchemaConnection. fillEveryTable depends on tablesInKeyOrder to insert parents before children,
 * so one row per table with every key 1 satisfies each reference. Other tests cover refusals: a
 * failed upgrade changes nothing, newer and foreign databases are left alone, a garbled stamp is
 * named, and the command-line tool reports on stderr with exit code 1.
 */
#include "database/upgrade.h"
#include "platform/fb/database.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace fb;
using testsupport::TestDatabaseFile;

namespace {

// Written by storeLongNumbers into an invoice header and a payment line. The first schema is
// expected to refuse it, and the upgraded one to hold it whole.
const QString invoiceNumber = QStringLiteral("RĒĶINS-2026/00000000012345"); // 26 characters

// Reads every row as text, joining the fields with single spaces. Catalogue listings and results
// can then be compared as string lists.
QStringList strings(Transaction &t, const fb::Sql &sql)
{
    Query q(t, sql);
    QStringList out;
    for (const Query &row : q.rows()) {
        QStringList fields;
        for (int i = 0; i < row.fieldCount(); ++i)
            fields << row.field(i).asString();
        out << fields.join(QLatin1Char(' '));
    }
    return out;
}

// Every column of every table and view with its type, width, character set and nullability.
QStringList columnTypes(Transaction &t)
{
    // Ordered by table and column name, not by position, so two databases compare equal whatever
    // order their columns were added in. Nulls are coalesced to 0 so that an absent value and 0
    // match. Nullability comes from the column, or else from its domain.
    return strings(
            t,
            fb::Sql("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME),"
                    " F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, COALESCE(F.RDB$CHARACTER_LENGTH,"
                    " 0), COALESCE(F.RDB$CHARACTER_SET_ID, 0), COALESCE(F.RDB$FIELD_SUB_TYPE,"
                    " 0), COALESCE(F.RDB$FIELD_SCALE, 0), COALESCE(RF.RDB$NULL_FLAG,"
                    " F.RDB$NULL_FLAG, 0)"
                    " FROM RDB$RELATION_FIELDS RF"
                    " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                    " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                    " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2"));
}

// type is the catalogue's field type code, length is in characters, and octets is set for
// character set id 1 (OCTETS), whose values are filled with bytes instead of letters.
struct TableColumn
{
    QString name;
    int type;
    int length; // characters
    bool octets;
};

// The tables (not views) with their columns, those a table refers to first.
std::vector<std::pair<QString, std::vector<TableColumn>>> tablesInKeyOrder(Transaction &t)
{
    // A std::map, so the tables are visited in name order in each pass. Columns keep their field
    // positions, matching the order SELECT * returns them in.
    std::map<QString, std::vector<TableColumn>> columns;
    Query q(t,
            fb::Sql("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME),"
                    " F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_LENGTH, 0),"
                    " COALESCE(F.RDB$CHARACTER_SET_ID, 0)"
                    " FROM RDB$RELATION_FIELDS RF"
                    " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                    " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                    " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL"
                    " ORDER BY 1, RF.RDB$FIELD_POSITION"));
    for (const Query &row : q.rows())
        columns[row.field(0).asString()].push_back({row.field(1).asString(),
                                                    row.field(2).asInt(),
                                                    row.field(3).asInt(),
                                                    row.field(4).asInt() == 1});
    // Maps each child table to every table its foreign keys refer to. A table may appear many
    // times.
    std::multimap<QString, QString> refersTo;
    Query keys(t,
               fb::Sql("SELECT TRIM(C.RDB$RELATION_NAME), TRIM(P.RDB$RELATION_NAME)"
                       " FROM RDB$REF_CONSTRAINTS REF"
                       " JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$CONSTRAINT_NAME ="
                       " REF.RDB$CONSTRAINT_NAME"
                       " JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME ="
                       " REF.RDB$CONST_NAME_UQ"));
    for (const Query &row : keys.rows())
        refersTo.emplace(row.field(0).asString(), row.field(1).asString());

    std::vector<std::pair<QString, std::vector<TableColumn>>> ordered;
    std::set<QString> placed;
    // Each pass places every unplaced table whose referenced tables are already placed. If A
    // refers to B, A is visited first and skipped, B is placed, and A is placed in the next pass.
    // A pass that places nothing throws. A table that refers to itself is never placed, so it
    // counts as a ring as well.
    while (placed.size() < columns.size()) {
        const std::size_t before = placed.size();
        for (const auto &[table, cols] : columns) {
            if (placed.count(table))
                continue;
            const auto [from, to] = refersTo.equal_range(table);
            // all_of over an empty range is true, so tables without foreign keys are placed in the
            // first pass.
            if (std::all_of(from, to, [&](const auto &r) { return placed.count(r.second) > 0; })) {
                ordered.emplace_back(table, cols);
                placed.insert(table);
            }
        }
        if (placed.size() == before)
            throw std::runtime_error("the tables refer to each other in a ring");
    }
    return ordered;
}

// One row in every table with a value in every column: each text as long as its column takes,
// with Latvian letters; every whole number 1, so that every key and reference meets.
void fillEveryTable(Transaction &t)
{
    // Rows of any day, as a restore writes them: the locked days keep no row out.
    Query(t,
          fb::Sql("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'BLOKETAS_DIENAS_ATLAUTAS', 'T') "
                  "FROM RDB$DATABASE"))
            .scalar();
    // Repeated and cut to each column's length, so every text fills its column and is made of
    // Latvian letters. Length 10 gives "Ābols ķēde". A narrowed column or a lost character set
    // then shows up as an error or a changed value.
    const QString letters = QStringLiteral("Ābols ķēde žūrija Ļaudis ŅŠČĢĪ ");
    const auto text = [&](int length) {
        QString s;
        while (s.size() < length)
            s += letters;
        return s.left(length);
    };
    // Parents come before children, so each reference to key 1 finds its row already inserted.
    for (const auto &[table, cols] : tablesInKeyOrder(t)) {
        QStringList names;
        QStringList params;
        QVariantMap values;
        for (const TableColumn &c : cols) {
            names << c.name;
            params << QLatin1Char(':') + c.name;
            QVariant v;
            switch (c.type) {
            case 8:  // INTEGER
            case 16: // BIGINT, NUMERIC(18,2)
                // Every whole number is 1, so every primary key is 1 and every foreign key points
                // at its parent's only row.
                v = 1;
                break;
            case 12: // DATE
                v = QDate(2025, 11, 28);
                break;
            case 27: // DOUBLE PRECISION
                v = 1234.56;
                break;
            case 35: // TIMESTAMP
                v = QDateTime(QDate(2025, 11, 28), QTime(0, 0));
                break;
            case 14: // CHAR
            case 37: // VARCHAR
                // Nonzero bytes that vary with position, from 1 to 255. The first two are 12 and
                // 49, so a cut or changed byte changes the value.
                if (c.octets) {
                    QByteArray bytes;
                    for (int i = 0; i < c.length; ++i)
                        bytes.append(char(1 + (i * 37 + 11) % 255));
                    v = bytes;
                } else {
                    v = text(c.length);
                }
                break;
            case 261: // BLOB SUB_TYPE TEXT
                v = text(5000);
                break;
            default:
                // An unknown type throws, so a column of a new type fails the test instead of
                // being inserted without a value.
                throw std::runtime_error("no value for a column of type " + std::to_string(c.type));
            }
            values.insert(c.name, v);
        }
        Query insert(t,
                     fb::SqlTestDoor::of(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(table,
                                                      names.join(QLatin1Char(',')),
                                                      params.join(QLatin1Char(',')))));
        insert.exec(values);
    }
    // The transaction is used again after commit. The filled rows stay when a caller later rolls
    // back only what it did afterwards.
    t.commit();
}

// Every row of every table, column by column.
QMap<QString, QList<QVariantList>> everyRow(Transaction &t)
{
    // Tables without rows get no entry, so an emptied table and an empty one compare alike. The
    // whole map is compared with ==, value by value.
    QMap<QString, QList<QVariantList>> rows;
    for (const auto &[table, cols] : tablesInKeyOrder(t)) {
        Query q(t, fb::SqlTestDoor::of(QStringLiteral("SELECT * FROM %1").arg(table)));
        for (const Query &row : q.rows()) {
            QVariantList values;
            for (int i = 0; i < row.fieldCount(); ++i)
                values << row.field(i).value();
            rows[table] << values;
        }
    }
    return rows;
}

// Uses key 2, so the header does not clash with the filled row 1. The payment line refers to
// payment header 1 and the new invoice 2.
void storeLongNumbers(Transaction &t)
{
    // The filled rows' day is open: only the widths are tried here.
    t.executeImmediate(fb::Sql("UPDATE N_ISI SET BLOKDIENAS = 0"));
    // Keys given: the filled rows took 1 without drawing the generators.
    Query header(t,
                 fb::Sql("INSERT INTO O_PAVOUT_HD (ISN, DATUMS, NUMURS) VALUES"
                         " (2, '01.12.2025', :NUMURS)"));
    header.exec({{QStringLiteral("NUMURS"), invoiceNumber}});
    Query paid(t,
               fb::Sql("INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, NUMURS)"
                       " VALUES (2, 1, 2, :NUMURS)"));
    paid.exec({{QStringLiteral("NUMURS"), invoiceNumber}});
    Query user(t, fb::Sql("UPDATE N_USERS SET PASWORD = :P"));
    // Every user's password becomes 128 characters.
    user.exec({{QStringLiteral("P"), QString(128, QLatin1Char('$'))}});
}

// Reads the stamp as an int through the SHEMAS_VERSIJA relation.
int stampedVersion(Transaction &t)
{
    Query q(t, fb::Sql("SELECT VERSIJA FROM SHEMAS_VERSIJA"));
    return q.scalar().toInt();
}

// Only checks that a relation of that name exists in the catalogue, without reading it, so a table
// and a view both count.
bool hasStamp(Transaction &t)
{
    Query q(t,
            fb::Sql("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME ="
                    " 'SHEMAS_VERSIJA'"));
    return q.scalar().toInt() > 0;
}

} // namespace

TEST(SchemaUpgrade, FirstSchemaDatabaseKeepsEveryRowAndTakesLongNumbers)
{
    TestDatabaseFile file(QStringLiteral("first"), testsupport::createFirstSchemaDatabase);
    // A connection on the file, closed before each upgrade by path and opened again to check the
    // result.
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    QMap<QString, QList<QVariantList>> before;
    {
        Transaction t(db);
        // The rows are committed inside fillEveryTable, so the rollback below undoes only the
        // failed long numbers.
        fillEveryTable(t);
        before = everyRow(t);
        // The fault being mended: the old width refuses the number.
        EXPECT_THROW(storeLongNumbers(t), DbError);
        t.rollback();
    }
    // Disconnected so the upgrade by path runs while no connection of the test is open.
    db.disconnect();
    // Exactly one row per table shows that fillEveryTable reached every table.
    for (const auto &[table, rows] : before.asKeyValueRange())
        EXPECT_EQ(rows.size(), 1) << table.toStdString();

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 1);
    EXPECT_EQ(result.to, database::currentSchemaVersion());

    db.connect();
    Transaction t(db);
    EXPECT_EQ(stampedVersion(t), database::currentSchemaVersion());
    // The columns added since (a payment's statement line and its part, an invoice's advance)
    // stand empty in the rows already there.
    QMap<QString, QList<QVariantList>> kept = before;
    // Added columns take the last positions, so their nulls go at the end of each row. The counts
    // must match the columns added since version 1.
    for (QVariantList &row : kept[QStringLiteral("O_APMAKS_HD")])
        row << QVariant() << QVariant() << QVariant();
    for (QVariantList &row : kept[QStringLiteral("O_PAVOUT_HD")])
        row << QVariant();
    EXPECT_EQ(everyRow(t), kept);
    // After the upgrade the same statements that threw before must go through.
    storeLongNumbers(t);
    t.commit();
    Query numbers(t,
                  fb::Sql("SELECT (SELECT COUNT(*) FROM O_PAVOUT_HD WHERE NUMURS = :N),"
                          " (SELECT COUNT(*) FROM O_APMAKS_DT WHERE NUMURS = :N)"
                          " FROM RDB$DATABASE"));
    numbers.setParam(QStringLiteral("N"), invoiceNumber);
    numbers.open();
    // An exact match for each number shows that all 26 characters were stored.
    EXPECT_EQ(numbers.field(0).asInt(), 1);
    EXPECT_EQ(numbers.field(1).asInt(), 1);
    numbers.close();

    // The upgraded database has every column of a new one, each as wide.
    testsupport::SchemaConnection fresh;
    EXPECT_EQ(columnTypes(t), columnTypes(fresh.tran));
    t.commit();
    db.disconnect();

    // Once up to date, nothing more is done.
    const database::UpgradeResult again = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(again.from, database::currentSchemaVersion());
    EXPECT_EQ(again.to, database::currentSchemaVersion());
}

// A database of version 5 takes the payer's name of its entered lines, and one of version 7 the
// payer's references and the message of each, each row kept as it was with none. One of version 4
// whose upgrade committed its steps but failed to fill their rows finds on the next try that they
// were made.
TEST(SchemaUpgrade, EnteredLinesKeepEveryRowAndTakeThePayersName)
{
    // Each case drops from a current database the columns that come with a later upgrade, then
    // sets the stamp back.
    const struct
    {
        const char *what;
        int version;
        const char *change;
        int added; // the columns that come with this upgrade
    } cases[] = {
            {"version 5",
             5,
             "ALTER TABLE O_IZRAKSTA_RINDAS DROP MAKSATAJS, DROP MAKSATAJA_ATSAUCES, DROP "
             "ZINOJUMS",
             3},
            {"version 7",
             7,
             "ALTER TABLE O_IZRAKSTA_RINDAS DROP MAKSATAJA_ATSAUCES, DROP ZINOJUMS",
             2},
            {"version 4, its steps committed by a try whose fill failed", 4, nullptr, 0},
            {"version 18: the lines entered before keep no bank's name to compare",
             18,
             "ALTER TABLE O_IZRAKSTA_RINDAS DROP MAKSATAJA_ATSLEGA, DROP MAKSATAJA_LIDZIBA",
             2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabaseFile file(QStringLiteral("main"), testsupport::createMainSchemaDatabase);
        Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
        db.connect();
        QMap<QString, QList<QVariantList>> kept;
        {
            Transaction t(db);
            // The dropped columns make the entered lines table look as it did at that version.
            if (c.change)
                t.executeImmediate(fb::SqlTestDoor::of(QString::fromLatin1(c.change)));
            t.commit();
            testsupport::markSchemaVersion(t, c.version);
            // One row with many columns set and one with only its key and date, so both a full row
            // and a mostly empty row must come through.
            t.executeImmediate(
                    fb::Sql("INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS, VIRZIENS, SUMMA, "
                            "KONTS, PRETKONTS, ATSAUCES, DALAS, VERSIJA) VALUES ('A1', "
                            "'2024-04-10', 'C', 25.5, 'LV00OFIS0000000000001', '', 'S-1', "
                            "'7:25.50:|', 2)"));
            t.executeImmediate(fb::Sql(
                    "INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS) VALUES ('A2', '2024-04-11')"));
            t.commit();
            // A snapshot after the commit, taken in the old shape and compared after the upgrade.
            kept = everyRow(t);
            t.commit();
        }
        db.disconnect();
        ASSERT_EQ(kept[QStringLiteral("O_IZRAKSTA_RINDAS")].size(), 2);
        // Each added column comes back empty, as a null at the end of each kept row.
        for (QVariantList &row : kept[QStringLiteral("O_IZRAKSTA_RINDAS")])
            for (int k = 0; k < c.added; ++k)
                row << QVariant();

        // Only from is checked against the case's version, so each case must take the file up to
        // the current version.
        const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
        EXPECT_EQ(result.from, c.version);
        EXPECT_EQ(result.to, database::currentSchemaVersion());
        db.connect();
        Transaction t(db);
        EXPECT_EQ(stampedVersion(t), database::currentSchemaVersion());
        EXPECT_EQ(everyRow(t), kept);
        testsupport::SchemaConnection fresh;
        EXPECT_EQ(columnTypes(t), columnTypes(fresh.tran));
        t.commit();
        db.disconnect();
    }
}

// A database of version 7, a row in every table, takes the keys of imported journal rows with
// every row kept: the entries there have none. Upgraded, an entry holds one key, which goes with
// it.
TEST(SchemaUpgrade, JournalKeepsEveryRowAndTakesTheKeysOfImportedRows)
{
    TestDatabaseFile file(QStringLiteral("main"), testsupport::createMainSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    QMap<QString, QList<QVariantList>> kept;
    {
        Transaction t(db);
        // Dropping this trigger and the import tables takes the journal side back to version 7's
        // shape.
        t.executeImmediate(fb::Sql("DROP TRIGGER O_ZURNALS_AD"));
        t.executeImmediate(fb::Sql("DROP TABLE O_IMPORTA_RINDAS"));
        // Made at version 11; its ASCII key would take none of the letters the rows are filled
        // with.
        t.executeImmediate(fb::Sql("DROP TABLE O_IMPORTA_KLIENTI"));
        t.commit();
        // Stamped 7 before filling, so every table present gets one row as an old database might
        // hold.
        testsupport::markSchemaVersion(t, 7);
        t.commit();
        fillEveryTable(t);
        // The filled entry's day open, so that its delete below can go.
        t.executeImmediate(fb::Sql("UPDATE N_ISI SET BLOKDIENAS = 0"));
        t.executeImmediate(fb::Sql("UPDATE O_DIENAS SET FLAG = 'F'"));
        // The snapshot is taken after the day is opened, so the upgrade must keep those values as
        // well.
        kept = everyRow(t);
        t.commit();
    }
    db.disconnect();
    // Exactly one journal entry, the one with key 1 that the probes below refer to.
    ASSERT_EQ(kept[QStringLiteral("O_ZURNALS")].size(), 1);

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 7);
    EXPECT_EQ(result.to, database::currentSchemaVersion());
    db.connect();
    Transaction t(db);
    EXPECT_EQ(stampedVersion(t), database::currentSchemaVersion());
    EXPECT_EQ(everyRow(t), kept);
    testsupport::SchemaConnection fresh;
    EXPECT_EQ(columnTypes(t), columnTypes(fresh.tran));

    // An import key for entry 1. Inserting it a second time must fail, so the upgrade has made the
    // key unique.
    const fb::Sql keep
            = fb::Sql("INSERT INTO O_IMPORTA_RINDAS (ATSLEGA, ISZURNALS) VALUES ('R1', 1)");
    t.executeImmediate(keep);
    EXPECT_THROW(t.executeImmediate(keep), DbError);
    // Deleting the entry takes its import key with it, leaving no row.
    t.executeImmediate(fb::Sql("DELETE FROM O_ZURNALS WHERE ISN = 1"));
    Query left(t, fb::Sql("SELECT COUNT(*) FROM O_IMPORTA_RINDAS"));
    EXPECT_EQ(left.scalar().toInt(), 0);
    // Rolled back, so the probes are not kept.
    t.rollback();
    db.disconnect();
}

// A database of version 10: journal entries imported from date-time cells kept their time, and
// the keys of imported rows have no work's key. Upgraded, each entry is on its day, the keys stay
// as they were, waiting for the next import to make them over.
TEST(SchemaUpgrade, JournalEntriesComeToTheirDaysAndKeptKeysStay)
{
    TestDatabaseFile file(QStringLiteral("main"), testsupport::createMainSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    {
        Transaction t(db);
        // Without DARBA_ATSLEGA the import rows look as they did at version 10.
        t.executeImmediate(fb::Sql("ALTER TABLE O_IMPORTA_RINDAS DROP DARBA_ATSLEGA"));
        t.commit();
        testsupport::markSchemaVersion(t, 10);
        Query add(t, fb::Sql("INSERT INTO O_ZURNALS (DATUMS) VALUES (:DATUMS)"));
        // Two entries carry a time of day and one falls at midnight. After the upgrade, all three
        // must be at midnight of the same dates.
        for (const QDateTime &day : {QDateTime(QDate(2024, 5, 7), QTime(9, 15)),
                                     QDateTime(QDate(2024, 5, 31), QTime(17, 0)),
                                     QDateTime(QDate(2024, 5, 1), QTime(0, 0))})
            add.exec({{QStringLiteral("DATUMS"), day}});
        // One import key per entry, 'K' followed by its ISN, so the three can be counted by prefix
        // after the upgrade.
        t.executeImmediate(fb::Sql("INSERT INTO O_IMPORTA_RINDAS (ATSLEGA, ISZURNALS) SELECT "
                                   "'K' || ISN, ISN FROM O_ZURNALS"));
        t.commit();
    }
    db.disconnect();

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 10);
    EXPECT_EQ(result.to, database::currentSchemaVersion());
    db.connect();
    Transaction t(db);
    // Timestamps read as strings come back as "dd.MM.yyyy hh:mm:ss", and the ISN order keeps
    // insert order.
    EXPECT_EQ(strings(t, fb::Sql("SELECT DATUMS FROM O_ZURNALS ORDER BY ISN")),
              QStringList({QStringLiteral("07.05.2024 00:00:00"),
                           QStringLiteral("31.05.2024 00:00:00"),
                           QStringLiteral("01.05.2024 00:00:00")}));
    // All three keys remain, still without a work's key.
    EXPECT_EQ(strings(t,
                      fb::Sql("SELECT COUNT(*) FROM O_IMPORTA_RINDAS WHERE DARBA_ATSLEGA IS "
                              "NULL AND ATSLEGA STARTING WITH 'K'")),
              QStringList{QStringLiteral("3")});
    testsupport::SchemaConnection fresh;
    EXPECT_EQ(columnTypes(t), columnTypes(fresh.tran));
    t.commit();
    db.disconnect();
}

// Three lines of 20 minutes at 25.00 an hour: a database issued the invoice with totals rounded
// from the unrounded sum (25.00 without VAT). Upgraded, it keeps them through a write of the
// header (a payment), and once a line changes the totals are the sums of the rounded lines.
TEST(SchemaUpgrade, IssuedInvoicesKeepTheirTotalsUntilTheirLinesChange)
{
    TestDatabaseFile file(QStringLiteral("first"), testsupport::createFirstSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    // Casts each total to two decimals and joins them with '/', so the three compare as one
    // string.
    const auto totals = [](Transaction &t) {
        Query q(t,
                fb::Sql("SELECT CAST(BEZPVNSUMMA AS NUMERIC(18,2)) || '/' || CAST(PVNSUMMA"
                        " AS NUMERIC(18,2)) || '/' || CAST(KOPSUMMA AS NUMERIC(18,2))"
                        " FROM O_PAVOUT_HD WHERE ISN = 7"));
        return q.scalar().toString();
    };
    {
        Transaction t(db);
        t.executeImmediate(fb::Sql("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (1, 'G')"));
        t.executeImmediate(
                fb::Sql("INSERT INTO N_PRECE (ISN, GNOS, ISPRGRUPA) VALUES (1, 'P', 1)"));
        t.executeImmediate(fb::Sql(
                "INSERT INTO O_PAVOUT_HD (ISN, DATUMS, NUMURS) VALUES (7, '01.12.2025', 'R7')"));
        // Each line is 25 × 1/3 ≈ 8.3333. Their unrounded sum is 25.00, with VAT 5.25 and total
        // 30.25, which the first schema stored.
        for (int line = 1; line <= 3; ++line)
            t.executeImmediate(fb::SqlTestDoor::of(
                    QStringLiteral("INSERT INTO O_PAVOUT_DT (ISN, ISPAVOUTHD, ISPRECE,"
                                   " CENA, DAUDZUMS, NODOKLIS, ATLAIDE) VALUES (%1,"
                                   " 7, 1, 25, CAST(1 AS DOUBLE PRECISION) / 3, 21, 0)")
                            .arg(line)));
        EXPECT_EQ(totals(t), "25.00/5.25/30.25");
        t.commit();
    }
    db.disconnect();
    // The result is ignored here; only the totals afterwards are checked.
    database::upgradeMainDatabase(file.path());
    db.connect();
    Transaction t(db);
    // A header write, with a paid sum and a made-up KOPSUMMA of 1, must leave the issued totals as
    // they were.
    t.executeImmediate(fb::Sql("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 30.25, KOPSUMMA = 1"
                               " WHERE ISN = 7"));
    EXPECT_EQ(totals(t), "25.00/5.25/30.25");
    // A change to a line's comment, not to its amounts, is enough to recompute. Each line rounds
    // to 8.33 with VAT 1.75, so three lines give 24.99, 5.25 and 30.24.
    t.executeImmediate(fb::Sql("UPDATE O_PAVOUT_DT SET KOMENTARS = 'Zvans' WHERE ISN = 1"));
    EXPECT_EQ(totals(t), "24.99/5.25/30.24");
    t.commit();
    db.disconnect();
}

// A database of version 16 whose invoices hold one number twice, in two letter cases, takes the
// index invoice numbers are looked up by in any case: both invoices stay as they were.
TEST(SchemaUpgrade, InvoiceNumbersHeldTwiceInTwoCasesStay)
{
    TestDatabaseFile file(QStringLiteral("main"), testsupport::createMainSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    {
        Transaction t(db);
        // Without the index the database looks as it did at version 16.
        t.executeImmediate(fb::Sql("DROP INDEX IX_O_PAVOUT_HD_NUMURS_UPPER"));
        t.commit();
        testsupport::markSchemaVersion(t, 16);
        // Two numbers that are equal once upper-cased, so a unique index on UPPER(NUMURS) could
        // not be built over them.
        t.executeImmediate(fb::Sql("INSERT INTO O_PAVOUT_HD (DATUMS, NUMURS) VALUES "
                                   "('01.12.2025', 'RK1')"));
        t.executeImmediate(fb::Sql("INSERT INTO O_PAVOUT_HD (DATUMS, NUMURS) VALUES "
                                   "('02.12.2025', 'rk1')"));
        t.commit();
    }
    db.disconnect();

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 16);
    EXPECT_EQ(result.to, database::currentSchemaVersion());
    db.connect();
    Transaction t(db);
    EXPECT_EQ(strings(t,
                      fb::Sql("SELECT NUMURS FROM O_PAVOUT_HD WHERE UPPER(NUMURS)='RK1' "
                              "ORDER BY DATUMS")),
              QStringList({QStringLiteral("RK1"), QStringLiteral("rk1")}));
    // The index must exist as an expression index and must not be unique.
    EXPECT_EQ(strings(t,
                      fb::Sql("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME="
                              "'IX_O_PAVOUT_HD_NUMURS_UPPER' AND RDB$EXPRESSION_BLR IS NOT NULL "
                              "AND COALESCE(RDB$UNIQUE_FLAG, 0) = 0")),
              QStringList{QStringLiteral("1")});
    t.commit();
    db.disconnect();
}

TEST(SchemaUpgrade, AFailedUpgradeChangesNothing)
{
    TestDatabaseFile file(QStringLiteral("first"), testsupport::createFirstSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db);
    // The second change of the upgrade then fails, after the first has been made.
    t.executeImmediate(fb::Sql("ALTER TABLE O_APMAKS_DT DROP NUMURS"));
    t.commit();
    const QStringList columnsBefore = columnTypes(t);
    t.commit();
    try {
        // The upgrade is given the open connection instead of a path.
        database::upgradeMainDatabase(db);
        FAIL() << "the upgrade succeeded";
    } catch (const DbError &e) {
        // Only the first line of the message is fixed: it names versions 1 and the current one,
        // and further text follows the newline.
        EXPECT_TRUE(e.message().startsWith(
                QStringLiteral(
                        "Datu bāzi neizdevās atjaunināt no versijas 1 uz %1, tā nav mainīta !!!\n")
                        .arg(database::currentSchemaVersion())))
                << e.message().toStdString();
    }
    // The columns and the absence of a stamp show the file is left exactly as before.
    EXPECT_EQ(columnTypes(t), columnsBefore);
    EXPECT_FALSE(hasStamp(t));
}

TEST(SchemaUpgrade, NewerOrForeignDatabasesAreLeftAlone)
{
    {
        testsupport::SchemaConnection c;
        EXPECT_EQ(stampedVersion(c.tran), database::currentSchemaVersion());
        // A stamp one above what this program knows must be refused.
        const int newer = database::currentSchemaVersion() + 1;
        testsupport::markSchemaVersion(c.tran, newer);
        const QStringList columnsBefore = columnTypes(c.tran);
        c.tran.commit();
        try {
            database::upgradeMainDatabase(c.db);
            FAIL() << "a newer database was taken";
        } catch (const platform::Error &e) {
            // The message names the stamped version and the highest this program knows, which is
            // newer - 1.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Datu bāzi ir mainījusi jaunāka programmas versija (datu"
                                     " bāzes versija %1, šī programma pazīst versijas līdz %2)."
                                     " Lietojiet jaunāko programmas versiju !!!")
                              .arg(newer)
                              .arg(newer - 1));
        }
        // The refusal leaves both the columns and the raised stamp as they were.
        EXPECT_EQ(columnTypes(c.tran), columnsBefore);
        EXPECT_EQ(stampedVersion(c.tran), newer);
    }
    {
        // A database without the program's tables is not a main database of any version.
        testsupport::TestConnection empty;
        // A database without the program's tables reports 0 as both from and to, and no stamp is
        // written into it.
        const database::UpgradeResult result = database::upgradeMainDatabase(empty.db);
        EXPECT_EQ(result.from, 0);
        EXPECT_EQ(result.to, 0);
        EXPECT_FALSE(hasStamp(empty.tran));
    }
}

namespace {

// exitCode stays -1 unless the process ended normally.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool named by CORVANTIS_DB_TOOL and waits up to 120 seconds. Both streams are decoded
// with the local 8-bit encoding.
ToolRun runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(CORVANTIS_DB_TOOL), arguments);
    tool.waitForFinished(120'000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromLocal8Bit(tool.readAllStandardOutput()),
            QString::fromLocal8Bit(tool.readAllStandardError())};
}

// The text up to the first newline, or the whole text if there is none.
QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

TEST(SchemaUpgrade, AGarbledStampIsRefusedByNameNeverReadAsAVersion)
{
    const QString heading
            = QStringLiteral("Datu bāzes versiju nevar noteikt: skatā SHEMAS_VERSIJA ");
    const QString tail = QStringLiteral(". Datu bāze nav mainīta !!!");
    struct Case
    {
        const char *select; // the view's query
        QString message;    // the whole message, or its first line when Firebird's text follows
    };
    // Each view is refused with its own reason. Text is never read as a number, even '2'. A whole
    // value stored in a type that holds fractions names that type. Values too large, zero or
    // negative are refused. A view that cannot be read at all gives its own message.
    const Case cases[] = {
            {"SELECT 'abc' FROM RDB$DATABASE",
             heading + QStringLiteral("versija \"abc\" nav vesels skaitlis") + tail},
            {"SELECT '2' FROM RDB$DATABASE",
             heading + QStringLiteral("versija \"2\" nav vesels skaitlis") + tail},
            {"SELECT CAST(NULL AS INTEGER) FROM RDB$DATABASE",
             heading + QStringLiteral("versija ir tukša (NULL)") + tail},
            {"SELECT 2 FROM RDB$DATABASE WHERE 1 = 0",
             heading + QStringLiteral("nav neviena ieraksta") + tail},
            {"SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE",
             heading + QStringLiteral("ir vairāk nekā viens ieraksts") + tail},
            {"SELECT 1.6 FROM RDB$DATABASE",
             heading + QStringLiteral("versija \"1.6\" nav vesels skaitlis") + tail},
            // A whole number of a type that holds fractions: the type is named.
            {"SELECT CAST(2 AS DOUBLE PRECISION) FROM RDB$DATABASE",
             heading
                     + QStringLiteral("versija \"2\" ir glabāta kā DOUBLE PRECISION, nevis kā"
                                      " vesels skaitlis")
                     + tail},
            {"SELECT CAST(2 AS NUMERIC(5,2)) FROM RDB$DATABASE",
             heading
                     + QStringLiteral("versija \"2.00\" ir glabāta kā NUMERIC ar 2 zīmēm aiz"
                                      " komata, nevis kā vesels skaitlis")
                     + tail},
            {"SELECT 99999999999 FROM RDB$DATABASE",
             heading + QStringLiteral("versija 99999999999 nav derīga") + tail},
            {"SELECT 0 FROM RDB$DATABASE", heading + QStringLiteral("versija 0 nav derīga") + tail},
            {"SELECT -2 FROM RDB$DATABASE",
             heading + QStringLiteral("versija -2 nav derīga") + tail},
            {"SELECT 1 / 0 FROM RDB$DATABASE",
             QStringLiteral("Datu bāzes versiju nevar noteikt: skatu SHEMAS_VERSIJA nevar nolasīt. "
                            "Datu bāze nav mainīta !!!")},
    };
    // A fresh current database per case, so each view replaces an intact stamp.
    for (const Case &c : cases) {
        testsupport::SchemaConnection connection;
        // CREATE OR ALTER VIEW replaces the stamp with a view whose one column, VERSIJA, returns
        // the case's query.
        connection.tran.executeImmediate(
                fb::Sql("CREATE OR ALTER VIEW SHEMAS_VERSIJA (VERSIJA) AS ")
                + QLatin1String(c.select));
        connection.tran.commit();
        const QStringList columnsBefore = columnTypes(connection.tran);
        connection.tran.commit();
        try {
            database::upgradeMainDatabase(connection.db);
            // ADD_FAILURE does not end the test, so the remaining cases still run.
            ADD_FAILURE() << c.select << ": taken";
        } catch (const platform::Error &e) {
            EXPECT_EQ(firstLine(e.message()), c.message) << c.select;
            // Firebird's own text follows the sentence that says what failed.
            if (e.message().contains(QLatin1Char('\n'))) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("divide by zero"))) << e.what();
            }
        }
        EXPECT_EQ(columnTypes(connection.tran), columnsBefore) << c.select;
        connection.tran.commit();
        // Disconnected before the tool opens the same file.
        connection.db.disconnect();

        // The tool says the same and nothing else.
        const ToolRun run = runTool({QStringLiteral("upgrade"), connection.file.path()});
        // The tool must fail with exit code 1, give the same first line on stderr, and print
        // nothing on stdout.
        EXPECT_EQ(run.exitCode, 1) << c.select;
        EXPECT_EQ(firstLine(run.err), c.message) << c.select;
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST(SchemaUpgrade, TheToolSaysInLatvianWhatItCannotOpen)
{
    QTemporaryDir dir;
    // The parent folder does not exist either.
    const QString missing = dir.filePath(QStringLiteral("missing/TOLMERA.GDB"));
    const QString folder = dir.filePath(QStringLiteral("mape"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString text = dir.filePath(QStringLiteral("teksts.gdb"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 16384 bytes of 'x', a file the right size to look like a database but with no database
        // in it.
        f.write(QByteArray(16384, 'x'));
    }
    testsupport::TestDatabaseFile empty(QStringLiteral("empty"), testsupport::createEmptyDatabase);
    testsupport::TestDatabaseFile dictionary(QStringLiteral("dictionary"),
                                             testsupport::createDictionarySchemaDatabase);
    struct Case
    {
        QString path;
        QString firstLine;
        bool firebirdFollows;
    };
    // The first three cannot be opened, and Firebird's text follows the sentence. The last two
    // open but lack N_USERS, so only the sentence is printed.
    const Case cases[] = {
            {missing, QStringLiteral("Datu bāzes fails nav atrasts: ") + missing, true},
            {folder, QStringLiteral("Tā ir mape, nevis datu bāzes fails: ") + folder, true},
            {text, QStringLiteral("Šis fails nav datu bāze: ") + text, true},
            {empty.path(),
             QStringLiteral("Tā nav programmas datu bāze (nav tabulas N_USERS): ") + empty.path(),
             false},
            {dictionary.path(),
             QStringLiteral("Tā nav programmas datu bāze (nav tabulas N_USERS): ")
                     + dictionary.path(),
             false},
    };
    for (const Case &c : cases) {
        const ToolRun run = runTool({QStringLiteral("upgrade"), c.path});
        EXPECT_EQ(run.exitCode, 1) << c.path.toStdString();
        // Trimmed first, so a trailing newline adds no empty line to the count.
        const QStringList lines = run.err.trimmed().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.first(), c.firstLine) << run.err.toStdString();
        EXPECT_EQ(lines.size() > 1, c.firebirdFollows) << run.err.toStdString();
    }
    // Failing to open the missing path must not create a database there.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A database of the schema before rows of locked days were refused by the database itself: its
// rows of a locked day stay, and from the upgrade on no statement adds another.
TEST(SchemaUpgrade, TheDatabaseTakesTheLockedDaysCheckAndKeepsItsRows)
{
    TestDatabaseFile file(QStringLiteral("main"), testsupport::createMainSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    // The five triggers that refuse rows of a locked day. Each must come back with the same source
    // as in a fresh database.
    const char *triggers[] = {"O_ZURNALS_DIENA",
                              "O_PAVOUT_HD_DIENA",
                              "O_PAVOUT_DT_DIENA",
                              "O_APMAKS_HD_DIENA",
                              "O_APMAKS_DT_DIENA"};
    const fb::Sql insert("INSERT INTO O_ZURNALS (DATUMS) VALUES ('2024-05-03')");
    {
        Transaction t(db);
        // The triggers, the procedure and the exception are all dropped to take the file back to
        // that version's shape.
        for (const char *trigger : triggers)
            t.executeImmediate(fb::SqlTestDoor::of(QStringLiteral("DROP TRIGGER %1").arg(trigger)));
        t.executeImmediate(fb::Sql("DROP PROCEDURE DIENA_ATVERTA"));
        t.executeImmediate(fb::Sql("DROP EXCEPTION E_DIENA_BLOKETA"));
        t.commit();
        testsupport::markSchemaVersion(t, 16);
        // A locked day and a journal row on it. With the checks dropped, the row goes in.
        t.executeImmediate(
                fb::Sql("INSERT INTO O_DIENAS (DATUMS, FLAG) VALUES ('2024-05-03', 'T')"));
        t.executeImmediate(insert);
        t.commit();
    }
    db.disconnect();

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 16);
    db.connect();
    Transaction t(db);
    // The row stored before the upgrade stays.
    EXPECT_EQ(strings(t, fb::Sql("SELECT COUNT(*) FROM O_ZURNALS")), QStringList{"1"});
    try {
        t.executeImmediate(insert);
        ADD_FAILURE() << "a row of a locked day was added";
    } catch (const DbError &e) {
        // The refusal carries the locked date as well as the message, so callers can tell which
        // day was refused.
        EXPECT_EQ(e.lockedDayRefused(), QDate(2024, 5, 3)) << e.message().toStdString();
        EXPECT_EQ(e.message(), "Datums 03.05.2024 ir bloķēts, labošanu izdarīt nedrīkst !!!");
    }
    // '!' escapes the '_', so LIKE matches a literal underscore before DIENA instead of any one
    // character.
    const fb::Sql sources("SELECT TRIM(RDB$TRIGGER_NAME) || ':' || RDB$TRIGGER_SOURCE FROM "
                          "RDB$TRIGGERS WHERE TRIM(RDB$TRIGGER_NAME) LIKE '%!_DIENA' ESCAPE '!' "
                          "ORDER BY 1");
    testsupport::SchemaConnection fresh;
    // Exactly five such triggers, with the same sources as in a fresh database.
    EXPECT_EQ(strings(t, sources).size(), 5);
    EXPECT_EQ(strings(t, sources), strings(fresh.tran, sources));
    t.commit();
    db.disconnect();
}
