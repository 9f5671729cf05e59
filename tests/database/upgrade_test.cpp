#include "database/upgrade.h"
#include "platform/fb/database.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace fb;
using testsupport::TestDatabaseFile;

namespace {

const QString invoiceNumber = QStringLiteral("RĒĶINS-2026/00000000012345"); // 26 characters

QStringList strings(Transaction &t, const QString &sql)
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
    return strings(
            t,
            QStringLiteral(
                    "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME),"
                    " F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, COALESCE(F.RDB$CHARACTER_LENGTH,"
                    " 0), COALESCE(F.RDB$CHARACTER_SET_ID, 0), COALESCE(F.RDB$FIELD_SUB_TYPE,"
                    " 0), COALESCE(F.RDB$FIELD_SCALE, 0), COALESCE(RF.RDB$NULL_FLAG,"
                    " F.RDB$NULL_FLAG, 0)"
                    " FROM RDB$RELATION_FIELDS RF"
                    " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                    " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                    " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2"));
}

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
    std::map<QString, std::vector<TableColumn>> columns;
    Query q(t,
            QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME),"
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
    std::multimap<QString, QString> refersTo;
    Query keys(t,
               QStringLiteral("SELECT TRIM(C.RDB$RELATION_NAME), TRIM(P.RDB$RELATION_NAME)"
                              " FROM RDB$REF_CONSTRAINTS REF"
                              " JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$CONSTRAINT_NAME ="
                              " REF.RDB$CONSTRAINT_NAME"
                              " JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME ="
                              " REF.RDB$CONST_NAME_UQ"));
    for (const Query &row : keys.rows())
        refersTo.emplace(row.field(0).asString(), row.field(1).asString());

    std::vector<std::pair<QString, std::vector<TableColumn>>> ordered;
    std::set<QString> placed;
    while (placed.size() < columns.size()) {
        const std::size_t before = placed.size();
        for (const auto &[table, cols] : columns) {
            if (placed.count(table))
                continue;
            const auto [from, to] = refersTo.equal_range(table);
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
    const QString letters = QStringLiteral("Ābols ķēde žūrija Ļaudis ŅŠČĢĪ ");
    const auto text = [&](int length) {
        QString s;
        while (s.size() < length)
            s += letters;
        return s.left(length);
    };
    for (const auto &[table, cols] : tablesInKeyOrder(t)) {
        QStringList names;
        QStringList params;
        QVariantMap values;
        for (const TableColumn &c : cols) {
            names << c.name;
            params << QLatin1Char(':') + c.name;
            QVariant v;
            switch (c.type) {
            case 8: // INTEGER
                v = 1;
                break;
            case 27: // DOUBLE PRECISION
                v = 1234.56;
                break;
            case 35: // TIMESTAMP
                v = QDateTime(QDate(2025, 11, 28), QTime(0, 0));
                break;
            case 37: // VARCHAR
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
                throw std::runtime_error("no value for a column of type " + std::to_string(c.type));
            }
            values.insert(c.name, v);
        }
        Query insert(
                t,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        insert.exec(values);
    }
    t.commit();
}

// Every row of every table, column by column.
QMap<QString, QList<QVariantList>> everyRow(Transaction &t)
{
    QMap<QString, QList<QVariantList>> rows;
    for (const auto &[table, cols] : tablesInKeyOrder(t)) {
        Query q(t, QStringLiteral("SELECT * FROM %1").arg(table));
        for (const Query &row : q.rows()) {
            QVariantList values;
            for (int i = 0; i < row.fieldCount(); ++i)
                values << row.field(i).value();
            rows[table] << values;
        }
    }
    return rows;
}

void storeLongNumbers(Transaction &t)
{
    // Keys given: the filled rows took 1 without drawing the generators.
    Query header(t,
                 QStringLiteral("INSERT INTO O_PAVOUT_HD (ISN, DATUMS, NUMURS) VALUES"
                                " (2, '01.12.2025', :NUMURS)"));
    header.exec({{QStringLiteral("NUMURS"), invoiceNumber}});
    Query paid(t,
               QStringLiteral("INSERT INTO O_APMAKS_DT (ISN, ISAPMAKSHD, ISPAVOUTHD, NUMURS)"
                              " VALUES (2, 1, 2, :NUMURS)"));
    paid.exec({{QStringLiteral("NUMURS"), invoiceNumber}});
    Query user(t, QStringLiteral("UPDATE N_USERS SET PASWORD = :P"));
    user.exec({{QStringLiteral("P"), QString(128, QLatin1Char('$'))}});
}

int stampedVersion(Transaction &t)
{
    Query q(t, QStringLiteral("SELECT VERSIJA FROM SHEMAS_VERSIJA"));
    return q.scalar().toInt();
}

bool hasStamp(Transaction &t)
{
    Query q(t,
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME ="
                           " 'SHEMAS_VERSIJA'"));
    return q.scalar().toInt() > 0;
}

} // namespace

TEST(SchemaUpgrade, FirstSchemaDatabaseKeepsEveryRowAndTakesLongNumbers)
{
    TestDatabaseFile file(QStringLiteral("first"), testsupport::createFirstSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    QMap<QString, QList<QVariantList>> before;
    {
        Transaction t(db);
        fillEveryTable(t);
        before = everyRow(t);
        // The fault being mended: the old width refuses the number.
        EXPECT_THROW(storeLongNumbers(t), DbError);
        t.rollback();
    }
    db.disconnect();
    for (const auto &[table, rows] : before.asKeyValueRange())
        EXPECT_EQ(rows.size(), 1) << table.toStdString();

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 1);
    EXPECT_EQ(result.to, database::currentSchemaVersion());

    db.connect();
    Transaction t(db);
    EXPECT_EQ(stampedVersion(t), database::currentSchemaVersion());
    EXPECT_EQ(everyRow(t), before);
    storeLongNumbers(t);
    t.commit();
    Query numbers(t,
                  QStringLiteral("SELECT (SELECT COUNT(*) FROM O_PAVOUT_HD WHERE NUMURS = :N),"
                                 " (SELECT COUNT(*) FROM O_APMAKS_DT WHERE NUMURS = :N)"
                                 " FROM RDB$DATABASE"));
    numbers.setParam(QStringLiteral("N"), invoiceNumber);
    numbers.open();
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

TEST(SchemaUpgrade, AFailedUpgradeChangesNothing)
{
    TestDatabaseFile file(QStringLiteral("first"), testsupport::createFirstSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    Transaction t(db);
    // The second change of the upgrade then fails, after the first has been made.
    t.executeImmediate(QStringLiteral("ALTER TABLE O_APMAKS_DT DROP NUMURS"));
    t.commit();
    const QStringList columnsBefore = columnTypes(t);
    t.commit();
    try {
        database::upgradeMainDatabase(db);
        FAIL() << "the upgrade succeeded";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith(
                QStringLiteral(
                        "Datu bāzi neizdevās atjaunināt no versijas 1 uz %1, tā nav mainīta !!!\n")
                        .arg(database::currentSchemaVersion())))
                << e.message().toStdString();
    }
    EXPECT_EQ(columnTypes(t), columnsBefore);
    EXPECT_FALSE(hasStamp(t));
}

TEST(SchemaUpgrade, NewerOrForeignDatabasesAreLeftAlone)
{
    {
        testsupport::SchemaConnection c;
        EXPECT_EQ(stampedVersion(c.tran), database::currentSchemaVersion());
        const int newer = database::currentSchemaVersion() + 1;
        testsupport::markSchemaVersion(c.tran, newer);
        const QStringList columnsBefore = columnTypes(c.tran);
        c.tran.commit();
        try {
            database::upgradeMainDatabase(c.db);
            FAIL() << "a newer database was taken";
        } catch (const platform::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Datu bāzi ir mainījusi jaunāka programmas versija (datu"
                                     " bāzes versija %1, šī programma pazīst versijas līdz %2)."
                                     " Lietojiet jaunāko programmas versiju !!!")
                              .arg(newer)
                              .arg(newer - 1));
        }
        EXPECT_EQ(columnTypes(c.tran), columnsBefore);
        EXPECT_EQ(stampedVersion(c.tran), newer);
    }
    {
        // A database without the program's tables is not a main database of any version.
        testsupport::TestConnection empty;
        const database::UpgradeResult result = database::upgradeMainDatabase(empty.db);
        EXPECT_EQ(result.from, 0);
        EXPECT_EQ(result.to, 0);
        EXPECT_FALSE(hasStamp(empty.tran));
    }
}
