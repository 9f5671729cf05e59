#include "database/upgrade.h"

#include "database/schema.h"
#include "database/schemafiles.h"
#include "platform/fb/database.h"

#include <ibase.h>

#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

#include <cmath>
#include <limits>
#include <vector>

namespace database {

namespace {

// What an existing database needs to match the schema files of its next version. Every change
// to a main schema file that alters an existing database adds a step here.
struct Step
{
    int version; // reached after the statements
    QList<fb::Sql> statements;
    // Rows for what the statements made: Firebird lets a transaction use a table or column it
    // created only after its commit, so these run in a transaction of their own after it. The
    // relation (or "RELATION.COLUMN") the statements create tells, on a second try, that they
    // were committed.
    QList<fb::Sql> fill = {};
    const char *creates = nullptr;
};

// What follows "CREATE " + `object` in the statement of the main schema that creates it.
fb::Sql schemaDefinition(const fb::Sql &object)
{
    for (const SchemaFile &file : schemaFiles())
        for (const fb::Sql &statement : file.text.statements())
            if (const std::optional<fb::Sql> rest = statement.after("CREATE " + object))
                return *rest;
    throw platform::Error(QStringLiteral("No schema statement creates ") + object.text());
}

// The statement of the main schema that creates `object` (a table, an index), as it stands.
fb::Sql schemaStatement(const fb::Sql &object)
{
    return "CREATE " + object + schemaDefinition(object);
}

// The statement of the main schema that creates `object`, as CREATE OR ALTER, so that an existing
// database takes the schema's own text.
fb::Sql schemaObject(const fb::Sql &object)
{
    return "CREATE OR ALTER " + object + schemaDefinition(object);
}

const std::vector<Step> &steps()
{
    static const std::vector<Step> all = {
            {2,
             {// Journal invoice numbers are REKINA_PREFIX (up to 20) followed by the counter.
              "ALTER TABLE O_PAVOUT_HD ALTER COLUMN NUMURS TYPE VARCHAR(40)",
              "ALTER TABLE O_APMAKS_DT ALTER COLUMN NUMURS TYPE VARCHAR(40)",
              // An Argon2id string is shorter than libsodium's bound of 128 bytes.
              "ALTER TABLE N_USERS ALTER COLUMN PASWORD TYPE VARCHAR(128)"}},
            {3,
             {// Invoice totals are the sums of the lines rounded to cents; invoices already
              // issued keep theirs until their lines change.
              schemaObject(fb::Sql("TRIGGER O_PAVOUT_HD_TOTALS ")),
              schemaObject(fb::Sql("TRIGGER O_PAVOUT_DT_TOTALS "))}},
            {4,
             {// A payment records the statement line it was written from. The payments already
              // there keep NULL, so they stay known as written before; new rows default to ''.
              fb::Sql("ALTER TABLE O_APMAKS_HD ADD IZRAKSTA_RINDA VARCHAR(64) DEFAULT ''"),
              fb::Sql("ALTER TABLE O_APMAKS_HD ADD IZRAKSTA_DALAS INTEGER"),
              fb::Sql("CREATE INDEX IX_O_APMAKS_HD_IZRAKSTA_RINDA ON O_APMAKS_HD "
                      "(IZRAKSTA_RINDA)")}},
            {5,
             {// A statement line entered is a row of its own, unique by its key, so that two
              // workstations never enter it twice; its payments number their parts.
              // As it stood then: later steps add to it.
              fb::Sql("CREATE TABLE O_IZRAKSTA_RINDAS (ATSLEGA VARCHAR(64) NOT NULL, DATUMS DATE, "
                      "VIRZIENS CHAR(1), SUMMA NUMERIC(18,2), KONTS VARCHAR(40), PRETKONTS "
                      "VARCHAR(40), ATSAUCES VARCHAR(1000), DALAS VARCHAR(4000), VERSIJA INTEGER "
                      "DEFAULT 0 NOT NULL, CONSTRAINT PK_O_IZRAKSTA_RINDAS PRIMARY KEY (ATSLEGA))"),
              schemaStatement(fb::Sql("INDEX IX_O_IZRAKSTA_RINDAS_DATUMS ")),
              fb::Sql("ALTER TABLE O_APMAKS_HD ADD IZRAKSTA_DALA INTEGER"),
              // As it stood then: a later step takes the schema's own.
              fb::Sql("CREATE OR ALTER TRIGGER O_APMAKS_HD_AD FOR O_APMAKS_HD ACTIVE AFTER DELETE "
                      "POSITION 0 AS\nBEGIN\n  IF (OLD.IZRAKSTA_RINDA > '' AND NOT EXISTS (SELECT "
                      "1 FROM O_APMAKS_HD\n      WHERE IZRAKSTA_RINDA = OLD.IZRAKSTA_RINDA)) THEN\n"
                      "    DELETE FROM O_IZRAKSTA_RINDAS WHERE ATSLEGA = "
                      "OLD.IZRAKSTA_RINDA;\nEND")},
             {// Every line that payments carry is entered, as of its first payment's day.
              fb::Sql("INSERT INTO O_IZRAKSTA_RINDAS (ATSLEGA, DATUMS) SELECT IZRAKSTA_RINDA, "
                      "MIN(CAST(DATUMS AS DATE)) FROM O_APMAKS_HD WHERE IZRAKSTA_RINDA>'' "
                      "GROUP BY IZRAKSTA_RINDA")},
             "O_IZRAKSTA_RINDAS"},
            {6,
             {// Payers without an account are told apart by their names; the lines entered
              // before keep NULL, a name never read.
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD MAKSATAJS VARCHAR(100)")},
             {},
             "O_IZRAKSTA_RINDAS.MAKSATAJS"},
            {7,
             {// Two workstations importing one worksheet at once take turns on its list.
              schemaStatement(fb::Sql("TABLE O_IMPORTI "))},
             {},
             "O_IMPORTI"},
            {8,
             {// The payer's references pair only a notification with a statement: a line keeps
              // them apart from the bank's, and the message it came in. The lines entered before
              // keep NULL in both, their references as they were.
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD MAKSATAJA_ATSAUCES VARCHAR(1000)"),
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD ZINOJUMS CHAR(1)")},
             {},
             "O_IZRAKSTA_RINDAS.ZINOJUMS"},
            {9,
             {// An entry the journal import makes keeps the sheet row it came from, so that the
              // row is passed over however the entry is edited since; the entries there before
              // have none and are judged by what they hold. As it stood then: later steps add
              // to it.
              fb::Sql("CREATE TABLE O_IMPORTA_RINDAS (ATSLEGA VARCHAR(64) CHARACTER SET ASCII "
                      "NOT NULL, ISZURNALS INTEGER NOT NULL, CONSTRAINT PK_O_IMPORTA_RINDAS "
                      "PRIMARY KEY (ISZURNALS))"),
              schemaObject(fb::Sql("TRIGGER O_ZURNALS_AD "))},
             {},
             "O_IMPORTA_RINDAS"},
            {10,
             {// The days the indexes' statistics were computed for the whole database; none yet.
              schemaStatement(fb::Sql("TABLE O_STATISTIKAS_DIENAS "))},
             {},
             "O_STATISTIKAS_DIENAS"},
            {11,
             {// A journal entry's day is a day: rows imported from date-time cells kept their
              // time, which left them out of their day's period.
              fb::Sql("UPDATE O_ZURNALS SET DATUMS=CAST(CAST(DATUMS AS DATE) AS TIMESTAMP) "
                      "WHERE DATUMS<>CAST(DATUMS AS DATE)")}},
            {12,
             {// An imported row changed in its hours or amounts is known by the rest of it. The
              // keys kept before have none until an import makes them over.
              fb::Sql("ALTER TABLE O_IMPORTA_RINDAS ADD DARBA_ATSLEGA VARCHAR(64) CHARACTER SET "
                      "ASCII")},
             {},
             "O_IMPORTA_RINDAS.DARBA_ATSLEGA"},
            {13,
             {// An invoice keeps the advance its document took off; those made before take it
              // when their document is next made.
              fb::Sql("ALTER TABLE O_PAVOUT_HD ADD AVANSS DOUBLE PRECISION")},
             {},
             "O_PAVOUT_HD.AVANSS"},
            {14,
             {// A purge keeps the statement lines of the payments it deletes, marked with its day,
              // so that a file saved again knows them as entered; what it keeps of the payments
              // and invoices before its day is worked out in a table of its transaction.
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD ATTIRITS DATE"),
              schemaObject(fb::Sql("TRIGGER O_APMAKS_HD_AD ")),
              schemaStatement(fb::Sql("GLOBAL TEMPORARY TABLE O_ATTIRISANA_PALIEK "))},
             {},
             "O_ATTIRISANA_PALIEK"},
            {15,
             {// A client list import that dies leaves the keys of the clients it entered, so
              // that the next one knows their rows.
              schemaStatement(fb::Sql("TABLE O_IMPORTA_KLIENTI "))},
             {},
             "O_IMPORTA_KLIENTI"},
            {16,
             {// A line of another file found to be an entered line and left out is kept with
              // it, so that the entered line pairs with no other; none known before.
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD PARA_RINDA VARCHAR(64)")},
             {},
             "O_IZRAKSTA_RINDAS.PARA_RINDA"},
            {17,
             {// A row of a locked day is refused by the database itself, whatever door its
              // write comes through.
              schemaObject(fb::Sql("EXCEPTION E_DIENA_BLOKETA ")),
              schemaObject(fb::Sql("PROCEDURE DIENA_ATVERTA ")),
              schemaObject(fb::Sql("TRIGGER O_ZURNALS_DIENA ")),
              schemaObject(fb::Sql("TRIGGER O_PAVOUT_HD_DIENA ")),
              schemaObject(fb::Sql("TRIGGER O_PAVOUT_DT_DIENA ")),
              schemaObject(fb::Sql("TRIGGER O_APMAKS_HD_DIENA ")),
              schemaObject(fb::Sql("TRIGGER O_APMAKS_DT_DIENA "))}},
            {18,
             {// An invoice number is looked up in any letter case; numbers old data holds twice
              // stay, so the index is not unique. A database made with it already keeps its own.
              fb::Sql("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE "
                      "RDB$INDEX_NAME = 'IX_O_PAVOUT_HD_NUMURS_UPPER')) THEN EXECUTE STATEMENT "
                      "'CREATE INDEX IX_O_PAVOUT_HD_NUMURS_UPPER ON O_PAVOUT_HD COMPUTED BY "
                      "(UPPER(NUMURS))'; END")}},
            {19,
             {// Payers are compared on the bank's names in full, not on the stored form; the lines
              // entered before have none and are compared on their stored names.
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD MAKSATAJA_ATSLEGA VARCHAR(64)"),
              fb::Sql("ALTER TABLE O_IZRAKSTA_RINDAS ADD MAKSATAJA_LIDZIBA VARCHAR(64)")},
             {},
             "O_IZRAKSTA_RINDAS.MAKSATAJA_LIDZIBA"},
    };
    return all;
}

// The stamp is a view rather than a row: Firebird makes a table created in a transaction usable
// only after its commit, and the whole upgrade must be one commit.
fb::Sql stampStatement(int version)
{
    return fb::Sql("CREATE OR ALTER VIEW SHEMAS_VERSIJA (VERSIJA) AS SELECT %1 FROM"
                   " RDB$DATABASE")
            .arg(fb::Sql::number(version));
}

bool relationExists(fb::Transaction &t, const QString &name)
{
    fb::Query q(t,
                "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME ="
                " :NAME");
    q.setParam(QStringLiteral("NAME"), name);
    return q.scalar().toInt() > 0;
}

// A relation, or a column given as "RELATION.COLUMN".
bool created(fb::Transaction &t, const QString &name)
{
    const QString relation = name.section(QLatin1Char('.'), 0, 0);
    const QString column = name.section(QLatin1Char('.'), 1);
    if (column.isEmpty())
        return relationExists(t, relation);
    fb::Query q(t,
                "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :RELATION"
                " AND RDB$FIELD_NAME = :COLUMN");
    q.setParams({{QStringLiteral("RELATION"), relation}, {QStringLiteral("COLUMN"), column}});
    return q.scalar().toInt() > 0;
}

platform::Error unreadableStamp(const QString &what)
{
    return platform::Error(
            QStringLiteral("Datu bāzes versiju nevar noteikt: skatā SHEMAS_VERSIJA %1."
                           " Datu bāze nav mainīta !!!")
                    .arg(what));
}

// A number type that holds fractions, as the administrator reads it in the database; empty for
// any other type.
QString fractionTypeName(const fb::Column &column)
{
    switch (column.type) {
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QStringLiteral("DOUBLE PRECISION");
    case SQL_FLOAT:
        return QStringLiteral("FLOAT");
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (column.scale >= 0)
            return QString();
        return QStringLiteral("%1 ar %2 zīmēm aiz komata")
                .arg(column.subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                .arg(-column.scale);
    default:
        return QString();
    }
}

// The stamp as this program writes it: one row, one whole number from 1 up. Anything else is
// named as it stands, never read as some version.
int stampedVersion(fb::Transaction &t)
{
    QVariantList values;
    QStringList texts;
    QString fractionType;
    try {
        fb::Query q(t, "SELECT VERSIJA FROM SHEMAS_VERSIJA");
        for (const fb::Query &row : q.rows()) {
            fractionType = fractionTypeName(row.columns().at(0));
            values << row.field(0).value();
            texts << row.field(0).asString();
            if (values.size() > 1)
                break;
        }
    } catch (const fb::DbError &e) {
        throw platform::Error(
                QStringLiteral("Datu bāzes versiju nevar noteikt: skatu SHEMAS_VERSIJA"
                               " nevar nolasīt. Datu bāze nav mainīta !!!\n")
                + e.message());
    }
    if (values.isEmpty())
        throw unreadableStamp(QStringLiteral("nav neviena ieraksta"));
    if (values.size() > 1)
        throw unreadableStamp(QStringLiteral("ir vairāk nekā viens ieraksts"));
    const QVariant &value = values.first();
    if (value.isNull() || !value.isValid())
        throw unreadableStamp(QStringLiteral("versija ir tukša (NULL)"));
    const int type = value.typeId();
    // A whole number of a type that holds fractions is no whole number to this program: its type
    // is what is wrong.
    const double number = value.toDouble();
    if (!fractionType.isEmpty() && std::isfinite(number) && number == std::floor(number))
        throw unreadableStamp(
                QStringLiteral("versija \"%1\" ir glabāta kā %2, nevis kā vesels skaitlis")
                        .arg(texts.first(), fractionType));
    if (type != QMetaType::Int && type != QMetaType::LongLong)
        throw unreadableStamp(
                QStringLiteral("versija \"%1\" nav vesels skaitlis").arg(texts.first()));
    const qlonglong version = value.toLongLong();
    if (version < 1 || version > std::numeric_limits<int>::max())
        throw unreadableStamp(QStringLiteral("versija %1 nav derīga").arg(version));
    return int(version);
}

int versionOf(fb::Transaction &t)
{
    if (relationExists(t, QStringLiteral("SHEMAS_VERSIJA")))
        return stampedVersion(t);
    return relationExists(t, QStringLiteral("N_USERS")) ? 1 : 0;
}

// Why a database file cannot be opened, in words, before Firebird's own text.
QString openFailure(const QString &path, const fb::DbError &e)
{
    QString why = QStringLiteral("Datu bāzi nevar atvērt: %1").arg(path);
    if (isLocalPath(path)) {
        const QFileInfo info(path);
        if (!info.exists())
            why = QStringLiteral("Datu bāzes fails nav atrasts: %1").arg(path);
        else if (info.isDir())
            why = QStringLiteral("Tā ir mape, nevis datu bāzes fails: %1").arg(path);
        else if (e.hasGdsCode(isc_bad_db_format))
            why = QStringLiteral("Šis fails nav datu bāze: %1").arg(path);
    }
    return why + QLatin1Char('\n') + e.message();
}

} // namespace

QString notMainDatabaseMessage(const QString &path)
{
    return QStringLiteral("Tā nav programmas datu bāze (nav tabulas N_USERS): %1").arg(path);
}

int currentSchemaVersion()
{
    return steps().back().version;
}

void stampSchemaVersion(fb::Database &db)
{
    fb::Transaction t(db);
    t.executeImmediate(stampStatement(currentSchemaVersion()));
    t.commit();
}

UpgradeResult upgradeMainDatabase(fb::Database &db)
{
    const int current = currentSchemaVersion();
    fb::Transaction t(db);
    int found = 0;
    try {
        found = versionOf(t);
    } catch (const platform::Error &) {
        t.rollback();
        throw;
    }
    if (found > current) {
        t.rollback();
        throw platform::Error(
                QStringLiteral("Datu bāzi ir mainījusi jaunāka programmas versija (datu bāzes"
                               " versija %1, šī programma pazīst versijas līdz %2). Lietojiet"
                               " jaunāko programmas versiju !!!")
                        .arg(found)
                        .arg(current));
    }
    if (found == 0 || found == current) {
        t.rollback();
        return {found, found};
    }
    const auto failed = [&](const fb::DbError &e) {
        return fb::DbError(QStringLiteral("Datu bāzi neizdevās atjaunināt no versijas %1 uz %2,"
                                          " tā nav mainīta !!!\n%3")
                                   .arg(found)
                                   .arg(current)
                                   .arg(e.message()),
                           e.gdsCode(),
                           e.sqlCode());
    };
    // The version stamped with the statements: the one before the first step whose rows are
    // filled after them, so that a fill that fails is tried again with the next upgrade.
    int reached = current;
    QList<fb::Sql> fills;
    try {
        for (const Step &step : steps()) {
            if (step.version <= found)
                continue;
            if (!step.fill.isEmpty() && fills.isEmpty())
                reached = step.version - 1;
            fills += step.fill;
            if (step.creates && created(t, QString::fromLatin1(step.creates)))
                continue; // committed by a try whose fill failed
            for (const fb::Sql &statement : step.statements)
                t.executeImmediate(statement);
        }
        if (reached > found)
            t.executeImmediate(stampStatement(reached));
        t.commit();
    } catch (const fb::DbError &e) {
        if (t.active())
            t.rollback();
        throw failed(e);
    }
    if (fills.isEmpty())
        return {found, current};
    fb::Transaction filling(db);
    try {
        for (const fb::Sql &statement : fills)
            filling.executeImmediate(statement);
        filling.executeImmediate(stampStatement(current));
        filling.commit();
    } catch (const fb::DbError &e) {
        if (filling.active())
            filling.rollback();
        throw failed(e);
    }
    return {found, current};
}

UpgradeResult upgradeMainDatabase(const QString &path)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    try {
        db.connect();
    } catch (const fb::DbError &e) {
        throw fb::DbError(openFailure(path, e), e.gdsCode(), e.sqlCode());
    }
    const UpgradeResult result = upgradeMainDatabase(db);
    db.disconnect();
    return result;
}

} // namespace database
