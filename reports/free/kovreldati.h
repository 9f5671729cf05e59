#pragma once

#include "core/procs/lookupitems.h"
#include "platform/fb/database.h"
#include "reports/free/freereportbuilder.h"

#include <QSet>
#include <QVariant>

#include <memory>
#include <vector>

namespace reports {

// The free reports' data module, shared by every builder window: the main database on a
// connection of its own (dialect 1, reading only) and the dictionary database.
class TKovrelDati
{
public:
    TKovrelDati();
    ~TKovrelDati();

    fb::Database KovrelMainDati;
    fb::Transaction KovrelTRN;
    fb::Database DBF_D;
    fb::Transaction DBF_D_Trn;

    // Points the connections at a window's databases; the same path stays connected.
    void connectMain(const QString &path);
    void connectDictionary(const QString &path);
    // A dictionary table's rows in their natural order.
    std::vector<freereport::DictionaryRow> readDictionary(const QString &table);
    // "TABLE.COLUMN" of every column of the main database.
    const QSet<QString> &catalogue();
    // The columns the main database makes of the users' password hashes: the columns of the
    // views, and the computed columns, that read them or read something that does.
    const QSet<QString> &secretColumns();
    // None when the dictionary's text names columns the main database has, and no password.
    std::optional<core::Refusal> checkName(const QString &name);
    // None when a heading's name is a table of the dictionary database: a dictionary.
    std::optional<core::Refusal> checkHeading(const QString &name);
    // Both, as the builder takes them.
    freereport::FreeReportBuilder::NameChecks nameChecks();
    // A look-up's list texts with their keys, in the list column's order where the main
    // database can sort by it, else in the table's. Throws platform::Error, reading nothing,
    // when the look-up names a column checkName refuses.
    core::LookupItems lookupValues(const freereport::Lookup &lookup);

private:
    void readCatalogue();

    QSet<QString> m_catalogue;
    QSet<QString> m_secret;
};

// The one instance, made by the first window that asks and kept while any window holds it.
std::shared_ptr<TKovrelDati> KovrelDati();

} // namespace reports
