/*
 * Holds the free reports' two database connections, each with a read-only committed transaction,
 * and answers what the report builder asks of them: dictionary rows, whether a name is an allowed
 * column or a dictionary table, and look-up lists. The main database's column catalogue and the
 * set of columns exposing password hashes are read together on first use. They stay cached until
 * the main connection is pointed at another path. One instance is shared through a weak pointer,
 * so it lives only while some caller holds what KovrelDati() returned.
 */
#include "reports/free/kovreldati.h"

#include "platform/error.h"

#include <QHash>

namespace reports {

namespace {

fb::ConnectionParams params(const QString &path)
{
    // User and password from the settings; no character set, dialect 1, as the reports expect.
    fb::ConnectionParams p = fb::ConnectionParams::withSettings(path, QString());
    p.sqlDialect = 1;
    return p;
}

std::weak_ptr<TKovrelDati> &instance()
{
    // Only a weak reference is kept here, so the module is destroyed when its last holder lets go,
    // and the next call builds a fresh, unconnected one.
    static std::weak_ptr<TKovrelDati> shared;
    return shared;
}

} // namespace

// Each transaction is built on its database, and the header declares each database ahead of its
// transaction, so the database is constructed first.
TKovrelDati::TKovrelDati()
    : KovrelTRN(KovrelMainDati, fb::TransactionParams::readOnlyCommitted())
    , DBF_D_Trn(DBF_D, fb::TransactionParams::readOnlyCommitted())
{}

TKovrelDati::~TKovrelDati() = default;

void TKovrelDati::connectMain(const QString &path)
{
    if (KovrelMainDati.connected() && KovrelMainDati.path() == path)
        return;
    KovrelMainDati.disconnect();
    // The cached sets describe the old database, so they are dropped before connecting. If
    // connect() throws, the empty cache is simply read again on next use.
    m_catalogue.clear();
    m_secret.clear();
    KovrelMainDati.setParams(params(path));
    KovrelMainDati.connect();
}

void TKovrelDati::connectDictionary(const QString &path)
{
    if (DBF_D.connected() && DBF_D.path() == path)
        return;
    DBF_D.disconnect();
    DBF_D.setParams(params(path));
    DBF_D.connect();
}

std::vector<freereport::DictionaryRow> TKovrelDati::readDictionary(const QString &table)
{
    if (!fb::isPlainName(table))
        throw platform::Error(QStringLiteral("Nederīgs tabulas nosaukums"));
    DBF_D_Trn.startIfNeeded();
    const std::optional<fb::Sql> dictionary = fb::Sql::table(DBF_D_Trn, table);
    if (!dictionary)
        throw platform::Error(QStringLiteral("Datu bāzē nav tabulas ") + table);
    fb::Query q(DBF_D_Trn,
                "SELECT FIELD_DESC, FIELD_NAME, FIELD_TYPE, FILE_RELA, CALL_KLASF, "
                "FIELD_LEN, FIELD_DEC, FIELD_MAST, FIELD_NUM FROM "
                        + *dictionary);
    std::vector<freereport::DictionaryRow> rows;
    for (const fb::Query &row : q.rows()) {
        freereport::DictionaryRow r;
        r.field.FIELD_DESC = row.field(0).asString();
        // Names and relation codes are trimmed and upper-cased so that padded or lower-case
        // entries compare equal. Descriptions and CALL_KLASF are kept as stored.
        r.field.FIELD_NAME = row.field(1).asString().trimmed().toUpper();
        r.field.FIELD_TYPE = row.field(2).asString().trimmed();
        r.field.FILE_RELA = row.field(3).asString().trimmed().toUpper();
        r.field.CALL_KLASF = row.field(4).asString();
        r.field.FIELD_LEN = row.field(5).asInt();
        r.field.FIELD_DEC = row.field(6).asInt();
        r.FIELD_MAST = row.field(7).asString().trimmed();
        r.FIELD_NUM = row.field(8).asInt();
        rows.push_back(r);
    }
    // The read-only transaction is committed after the last row, so the next call starts a new
    // one.
    DBF_D_Trn.commit();
    return rows;
}

const QSet<QString> &TKovrelDati::catalogue()
{
    // Both accessors test only m_catalogue, because readCatalogue fills both sets together. A
    // database with no columns is read again at each call.
    if (m_catalogue.isEmpty())
        readCatalogue();
    return m_catalogue;
}

const QSet<QString> &TKovrelDati::secretColumns()
{
    if (m_catalogue.isEmpty())
        readCatalogue();
    return m_secret;
}

void TKovrelDati::readCatalogue()
{
    QSet<QString> columns;
    QHash<QString, QStringList> columnsOfRelation;
    QHash<QString, QStringList> columnsOfSource; // a computed column's own domain
    KovrelTRN.startIfNeeded();
    {
        fb::Query q(KovrelTRN,
                    "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME), TRIM(RDB$FIELD_SOURCE) "
                    "FROM RDB$RELATION_FIELDS");
        for (const fb::Query &row : q.rows()) {
            const QString relation = row.field(0).asString();
            const QString column = relation + QLatin1Char('.') + row.field(1).asString();
            columns.insert(column);
            columnsOfRelation[relation] << column;
            // Dependencies of a computed column name its domain, not the column, so this map leads
            // from a domain back to the TABLE.COLUMN keys that use it.
            columnsOfSource[row.field(2).asString()] << column;
        }
    }
    // What reads a password hash, directly or through another object: a view (type 1) and
    // every column of it, a computed column (3, named by its domain), a procedure (5), a
    // function (15) or a package (18, its body 19). Triggers (2) are never selected from.
    struct Dependency
    {
        QString dependent, on, field;
        int dependentType = 0, onType = 0;
    };
    std::vector<Dependency> dependencies;
    {
        fb::Query q(KovrelTRN,
                    "SELECT TRIM(RDB$DEPENDENT_NAME), RDB$DEPENDENT_TYPE, "
                    "TRIM(RDB$DEPENDED_ON_NAME), RDB$DEPENDED_ON_TYPE, TRIM(RDB$FIELD_NAME) "
                    "FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_TYPE <> 2");
        for (const fb::Query &row : q.rows())
            dependencies.push_back({row.field(0).asString(),
                                    row.field(2).asString(),
                                    row.field(4).asString(),
                                    row.field(1).asInt(),
                                    row.field(3).asInt()});
    }
    const auto objectKey = [](int type, const QString &name) {
        // A package body (19) shares the key of its header (18), so a dependency on either one
        // reaches the same object.
        return QString::number(type == 19 ? 18 : type) + QLatin1Char(':') + name;
    };
    QSet<QString> secret = {freereport::PasswordColumn};
    QSet<QString> secretObjects;
    // Repeats until a whole pass adds nothing, so chains of any length are followed. For example,
    // a view V reading the password column makes every V column secret, and a procedure reading
    // V.X, or V itself, is marked in the same pass or a later one.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Dependency &d : dependencies) {
            const bool readsSecret
                    = secretObjects.contains(objectKey(d.onType, d.on))
                      || (!d.field.isEmpty() && secret.contains(d.on + QLatin1Char('.') + d.field));
            if (!readsSecret)
                continue;
            QStringList made;
            // A computed column adds the columns of its domain. Any other dependent is marked
            // once, and only a view also adds its own columns.
            if (d.dependentType == 3) {
                made = columnsOfSource.value(d.dependent);
            } else if (!secretObjects.contains(objectKey(d.dependentType, d.dependent))) {
                secretObjects.insert(objectKey(d.dependentType, d.dependent));
                grew = true;
                if (d.dependentType == 1)
                    made = columnsOfRelation.value(d.dependent);
            }
            // grew is set only for entries that are new, which keeps the loop finite.
            for (const QString &column : made)
                if (!secret.contains(column)) {
                    secret.insert(column);
                    grew = true;
                }
        }
    }
    // The members are assigned only after both queries succeed, so a failure leaves them empty, to
    // be read again.
    m_catalogue = columns;
    m_secret = secret;
}

std::optional<core::Refusal> TKovrelDati::checkName(const QString &name)
{
    return freereport::checkFieldExpression(name, catalogue(), secretColumns());
}

std::optional<core::Refusal> TKovrelDati::checkHeading(const QString &name)
{
    DBF_D_Trn.startIfNeeded();
    // Any table of the dictionary database is accepted; the refusal carries no further detail.
    if (fb::Sql::table(DBF_D_Trn, name))
        return std::nullopt;
    return core::Refusal{
            QStringLiteral("Virsraksts ") + name + QStringLiteral(" nav vārdnīcas tabula"), {}};
}

freereport::FreeReportBuilder::NameChecks TKovrelDati::nameChecks()
{
    // The lambdas capture this, so the checks must not be called after this module is destroyed.
    return {[this](const QString &name) { return checkName(name); },
            [this](const QString &name) {
                return checkHeading(name);
            }};
}

core::LookupItems TKovrelDati::lookupValues(const freereport::Lookup &lookup)
{
    // Both columns go through checkName first, so a refused column stops the look-up before any
    // statement is built.
    for (const QString &column : {lookup.listColumn, lookup.keyColumn})
        if (const auto refusal = checkName(lookup.table + QLatin1Char('.') + column))
            throw platform::Error(refusal->message);
    KovrelTRN.startIfNeeded();
    // The names are the catalogue's, or the look-up shows nothing.
    const std::optional<fb::Sql> table = fb::Sql::table(KovrelTRN, lookup.table);
    const std::optional<fb::Sql> list
            = table ? fb::Sql::column(KovrelTRN, *table, lookup.listColumn) : std::nullopt;
    const std::optional<fb::Sql> key
            = table ? fb::Sql::column(KovrelTRN, *table, lookup.keyColumn) : std::nullopt;
    // The message names the key column only when the list column was found. A missing table
    // reports the list column.
    if (!list || !key)
        throw platform::Error(QStringLiteral("Datu bāzē nav lauka ") + lookup.table
                              + QLatin1Char('.') + (list ? lookup.keyColumn : lookup.listColumn));
    const fb::Sql &listColumn = *list;
    const fb::Sql select = "SELECT " + listColumn + ", " + *key + " FROM " + *table;
    std::unique_ptr<fb::Query> q;
    // Sorting is tried by preparing the ordered statement; if the database refuses it, the same
    // select runs unordered.
    try {
        q = std::make_unique<fb::Query>(KovrelTRN, select + " ORDER BY " + listColumn);
        q->prepare();
    } catch (const platform::Error &) {
        q = std::make_unique<fb::Query>(KovrelTRN, select);
    }
    core::LookupItems values;
    // The key is never read back (the cell takes the text), so a key column that is no number
    // gives 0.
    for (const fb::Query &row : q->rows())
        values.push_back({row.field(1).value().toInt(), row.field(0).asString()});
    return values;
}

std::shared_ptr<TKovrelDati> KovrelDati()
{
    std::shared_ptr<TKovrelDati> dati = instance().lock();
    if (!dati) {
        dati = std::make_shared<TKovrelDati>();
        instance() = dati;
    }
    return dati;
}

} // namespace reports
