#include "reports/free/kovreldati.h"

#include "platform/error.h"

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
    static std::weak_ptr<TKovrelDati> shared;
    return shared;
}

} // namespace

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
    m_catalogue.clear();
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
    if (!freereport::isPlainName(table))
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
    DBF_D_Trn.commit();
    return rows;
}

const QSet<QString> &TKovrelDati::catalogue()
{
    if (m_catalogue.isEmpty()) {
        KovrelTRN.startIfNeeded();
        fb::Query q(KovrelTRN,
                    "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) "
                    "FROM RDB$RELATION_FIELDS");
        for (const fb::Query &row : q.rows())
            m_catalogue.insert(row.field(0).asString() + QLatin1Char('.')
                               + row.field(1).asString());
    }
    return m_catalogue;
}

std::optional<core::Refusal> TKovrelDati::checkName(const QString &name)
{
    return freereport::checkFieldExpression(name, catalogue());
}

core::LookupItems TKovrelDati::lookupValues(const freereport::Lookup &lookup)
{
    KovrelTRN.startIfNeeded();
    // The names are the catalogue's, or the look-up shows nothing.
    const std::optional<fb::Sql> table = fb::Sql::table(KovrelTRN, lookup.table);
    const std::optional<fb::Sql> list
            = table ? fb::Sql::column(KovrelTRN, *table, lookup.listColumn) : std::nullopt;
    const std::optional<fb::Sql> key
            = table ? fb::Sql::column(KovrelTRN, *table, lookup.keyColumn) : std::nullopt;
    if (!list || !key)
        throw platform::Error(QStringLiteral("Datu bāzē nav lauka ") + lookup.table
                              + QLatin1Char('.') + (list ? lookup.keyColumn : lookup.listColumn));
    const fb::Sql &listColumn = *list;
    const fb::Sql select = "SELECT " + listColumn + ", " + *key + " FROM " + *table;
    std::unique_ptr<fb::Query> q;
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
