/*
 * Holds the journal list's dataset, the entry panel's look-up lists and the list's calculated
 * columns. The constructor ties the dataset to the session's transaction with its insert, modify,
 * check and delete statements and reads the price-hiding right once. openJournal binds the
 * conditions' values, sets the select and opens it, then resolveFields caches the column indexes
 * that calculated() and the DATUMS column read for every cell. The contract and case lists follow
 * the client of the current entry, so they are reloaded when that client changes.
 */
#include "journal/entries/zurnalsdati.h"

#include "core/procs/agentlist.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "platform/fb/datasetmodel.h"

#include <cmath>

// Starts null; nothing in this file assigns it.
To_zurnalsDati *o_zurnalsDati = nullptr;

namespace {

// Only the entry panel's columns are written back: an edit must not put back what invoicing
// changed meanwhile (REKINS_IZRAKSTITS, ISPAVOUTDT).
const fb::Sql kModify
        = "UPDATE O_ZURNALS SET DATUMS=:DATUMS, ISPRECE=:ISPRECE, ISAGENTS=:ISAGENTS, "
          "ISKLIENTS=:ISKLIENTS, ISLIGUMS=:ISLIGUMS, ISLIETA=:ISLIETA, ILGUMS=:ILGUMS, "
          "ILGUMS_REKINA=:ILGUMS_REKINA, CENA=:CENA, NODOKLIS=:NODOKLIS, ATLAIDE=:ATLAIDE, "
          "NEIEKLAUT_REKINA=:NEIEKLAUT_REKINA, TXT_REKINA=:TXT_REKINA, DOC_LINKI=:DOC_LINKI "
          "WHERE ISN=:OLD_ISN";
// Read afresh and locked before the update: an entry another workstation changed meanwhile is
// not written over.
const fb::Sql kCheck
        = "SELECT DATUMS, ISPRECE, ISAGENTS, ISKLIENTS, ISLIGUMS, ISLIETA, ILGUMS, ILGUMS_REKINA, "
          "CENA, NODOKLIS, ATLAIDE, NEIEKLAUT_REKINA, TXT_REKINA, DOC_LINKI FROM O_ZURNALS "
          "WHERE ISN=:OLD_ISN WITH LOCK";
// Unlike kModify, the insert also writes the invoicing, user and date columns, and RETURNING ISN
// gives back the key the database assigned to the new entry.
const fb::Sql kInsert
        = "INSERT INTO O_ZURNALS (ISKLIENTS, ISLIETA, ISLIGUMS, ISAGENTS, ISPRECE, ISPAVOUTDT, "
          "DATUMS, TXT_REKINA, ILGUMS, ILGUMS_REKINA, CENA, NODOKLIS, ATLAIDE, VALUTA, "
          "NEIEKLAUT_REKINA, REKINS_IZRAKSTITS, PIEZIMES, ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, "
          "IEVDAT_EDIT, DOC_LINKI) VALUES (:ISKLIENTS, :ISLIETA, :ISLIGUMS, :ISAGENTS, :ISPRECE, "
          ":ISPAVOUTDT, :DATUMS, :TXT_REKINA, :ILGUMS, :ILGUMS_REKINA, :CENA, :NODOKLIS, :ATLAIDE, "
          ":VALUTA, :NEIEKLAUT_REKINA, :REKINS_IZRAKSTITS, :PIEZIMES, :ISUSER_NEW, :ISUSER_EDIT, "
          ":IEVDAT_NEW, :IEVDAT_EDIT, :DOC_LINKI) RETURNING ISN";

} // namespace

To_zurnalsDati::To_zurnalsDati(core::TMainFormDati &session, QObject *parent)
    : QObject(parent)
    , O_ZURNALS(session.CORVANTIS_DB_TRAN)
    , m_session(session)
{
    O_ZURNALS.setInsertSql(kInsert);
    O_ZURNALS.setModifySql(kModify);
    O_ZURNALS.setCheckSql(kCheck);
    O_ZURNALS.setDeleteSql("delete from O_ZURNALS where ISN = :OLD_ISN");
    // The right is read only here. setHidesPrices can change it later, and calculated() reads it
    // again for every cell.
    m_hidesPrices = core::HasRight(session, QString::fromLatin1(core::rights::NeraditCenas), 0);
}

void To_zurnalsDati::openJournal(const core::BoundSql &conditions, const QString &orderText)
{
    // The parameters and the select are changed only on a closed dataset.
    O_ZURNALS.close();
    // Each value travels under its parameter name, so the placeholders in the conditions' SQL are
    // filled without any value becoming SQL text.
    for (auto it = conditions.values.cbegin(); it != conditions.values.cend(); ++it)
        O_ZURNALS.setParam(it.key(), it.value());
    O_ZURNALS.setSelectSql(journal::journalSelectSql(conditions.sql, orderText));
    try {
        O_ZURNALS.open();
    } catch (const std::exception &) {
        // Without an order there is nothing to drop, so the error goes on to the caller. An error
        // from the second open below also goes on to the caller.
        if (orderText.isEmpty())
            throw;
        O_ZURNALS.close();
        O_ZURNALS.setSelectSql(journal::journalSelectSql(conditions.sql, QString()));
        O_ZURNALS.open();
    }
    // The indexes are looked up again after every open, since the select can change. text() and
    // number() give empty or zero for a negative index.
    resolveFields();
}

void To_zurnalsDati::ReloadServiceLookup()
{
    // ISN>1 leaves out the records numbered 1 and below. The list is sorted by name.
    services = core::loadLookupItems(m_session.CORVANTIS_DB_TRAN,
                                     "SELECT N_PRECE.ISN, N_PRECE.GNOS PRECE FROM N_PRECE WHERE "
                                     "N_PRECE.ISN>1 ORDER BY N_PRECE.GNOS");
}

void To_zurnalsDati::ReloadEmployeeLookup()
{
    const core::VisibleAgents visible = core::parseVisibleAgentList(m_session.VisibleAgentList);
    fb::Sql sql = "SELECT N_AGENTS.ISN, N_AGENTS.UZVARDS || ' ' || N_AGENTS.VARDS FROM N_AGENTS "
                  "WHERE N_AGENTS.ISN>1";
    const core::BoundSql visibleOnly = core::visibleAgentsCondition(visible);
    // The visible-employee condition goes inside the WHERE clause, before ORDER BY, and its values
    // go to the query as parameters.
    sql += visibleOnly.sql;
    sql += " ORDER BY N_AGENTS.UZVARDS, N_AGENTS.VARDS";
    employees = core::loadLookupItems(m_session.CORVANTIS_DB_TRAN, sql, visibleOnly.values);
}

void To_zurnalsDati::ReloadContractAndCaseLookups()
{
    // With the list closed or empty, the lists are loaded for client 0.
    const bool has = O_ZURNALS.isOpen() && !O_ZURNALS.isEmpty();
    reloadContractAndCaseLookups(has ? O_ZURNALS.field(QStringLiteral("ISKLIENTS")).asInt() : 0);
}

void To_zurnalsDati::reloadContractAndCaseLookups(int client)
{
    // One map serves both queries. Each of them uses :ISKLIENTS twice.
    const QVariantMap p{{QStringLiteral("ISKLIENTS"), client}};
    // A client with active contracts (NEAKTIVS null or 'F') gets those contracts sorted by number
    // (ORDER BY 2). A client with none gets only the record with ISN 1.
    contracts = core::loadLookupItems(
            m_session.CORVANTIS_DB_TRAN,
            "SELECT N_LIGUMS.ISN, N_LIGUMS.NUMURS FROM N_LIGUMS WHERE (N_LIGUMS.NEAKTIVS "
            "IS "
            "NULL OR N_LIGUMS.NEAKTIVS='F') AND N_LIGUMS.ISKLIENTS=:ISKLIENTS UNION SELECT "
            "N_LIGUMS.ISN, N_LIGUMS.NUMURS FROM N_LIGUMS WHERE N_LIGUMS.ISN=1 AND NOT "
            "EXISTS (SELECT N_LIGUMS.ISN FROM N_LIGUMS WHERE (N_LIGUMS.NEAKTIVS IS NULL OR "
            "N_LIGUMS.NEAKTIVS='F') AND N_LIGUMS.ISKLIENTS=:ISKLIENTS) ORDER BY 2",
            p);
    // Cases follow the same rule as contracts above, sorted by name.
    cases = core::loadLookupItems(
            m_session.CORVANTIS_DB_TRAN,
            "SELECT N_LIETA.ISN, N_LIETA.GNOS FROM N_LIETA WHERE (N_LIETA.NEAKTIVS IS "
            "NULL OR N_LIETA.NEAKTIVS='F') AND N_LIETA.ISKLIENTS=:ISKLIENTS UNION SELECT "
            "N_LIETA.ISN, N_LIETA.GNOS FROM N_LIETA WHERE N_LIETA.ISN=1 AND NOT "
            "EXISTS (SELECT N_LIETA.ISN FROM N_LIETA WHERE (N_LIETA.NEAKTIVS IS NULL OR "
            "N_LIETA.NEAKTIVS='F') AND N_LIETA.ISKLIENTS=:ISKLIENTS) ORDER BY 2",
            p);
}

void To_zurnalsDati::resolveFields()
{
    auto f = [this](const char *name) {
        return O_ZURNALS.fieldIndex(QString::fromLatin1(name));
    };
    // Fields is filled by position, so this list must keep the order in which its members are
    // declared.
    m_f = {f("UZVARDS"),
           f("VARDS"),
           f("ATBILDIG_UZVARDS"),
           f("ATBILDIG_VARDS"),
           f("TXT_REKINA"),
           f("ILGUMS"),
           f("ILGUMS_REKINA"),
           f("DAUDZUMS_GABALI"),
           f("CENA"),
           f("SUMMA"),
           f("TIPS"),
           f("REKINA_ISN"),
           f("REKINA_NUMURS"),
           f("REKINA_DATUMS"),
           f("REKINS_IZRAKSTITS"),
           f("DATUMS")};
}

QString To_zurnalsDati::text(int row, int field) const
{
    // A negative index gives an empty string, as for a column the select lacks.
    return field < 0 ? QString() : O_ZURNALS.value(row, field).toString();
}

double To_zurnalsDati::number(int row, int field) const
{
    return field < 0 ? 0.0 : O_ZURNALS.value(row, field).toDouble();
}

QStringList To_zurnalsDati::calculatedNames()
{
    // Each name is installed as a column by installCalculatedColumns and must have its own branch
    // in calculated(). A name without a branch shows empty.
    return {QStringLiteral("Fio"),
            QStringLiteral("AtbildigaisFio"),
            QStringLiteral("shTxtRekina"),
            QStringLiteral("shIlgums"),
            QStringLiteral("shIlgumsRekina"),
            QStringLiteral("shIlgumsTXT"),
            QStringLiteral("ShCena"),
            QStringLiteral("ShSumma"),
            QStringLiteral("RekinaNr")};
}

QString To_zurnalsDati::calculated(const QString &name, int row) const
{
    // DAUDZUMS_GABALI "T" marks a counted quantity, shown with two decimals. Otherwise the value
    // is hours shown as h:mm, so 1.5 gives "1:30".
    const bool counted = text(row, m_f.gabali) == QLatin1String("T");
    auto duration = [&](int field) {
        const double h = number(row, field);
        return counted ? core::formatDecimal(h, 2) : journal::formatDuration(h);
    };
    // Prices are hidden only for a user without the right and only on rows whose TIPS is 0. Rows
    // of any other TIPS show their price and sum.
    const bool priceHidden = m_hidesPrices && int(number(row, m_f.tips)) == 0;
    if (name == QLatin1String("Fio"))
        return text(row, m_f.uzvards) + QLatin1Char(' ') + text(row, m_f.vards);
    if (name == QLatin1String("AtbildigaisFio"))
        return text(row, m_f.atbUzvards) + QLatin1Char(' ') + text(row, m_f.atbVards);
    // Only the first 100 characters are shown in the grid.
    if (name == QLatin1String("shTxtRekina"))
        return text(row, m_f.txt).left(100);
    if (name == QLatin1String("shIlgums"))
        return duration(m_f.ilgums);
    if (name == QLatin1String("shIlgumsRekina"))
        return duration(m_f.ilgumsRekina);
    if (name == QLatin1String("shIlgumsTXT"))
        return counted ? QStringLiteral("Daudzums") : QStringLiteral("Ilgums");
    if (name == QLatin1String("ShCena"))
        return priceHidden ? QStringLiteral(" - ") : core::formatDecimal(number(row, m_f.cena), 2);
    if (name == QLatin1String("ShSumma"))
        return priceHidden ? QStringLiteral(" - ") : core::formatDecimal(number(row, m_f.summa), 2);
    if (name == QLatin1String("RekinaNr")) {
        // The invoice number is hidden for a price-hiding user whatever the TIPS. It is also empty
        // when REKINA_ISN is below 1, meaning the entry has no invoice.
        if (m_hidesPrices || number(row, m_f.rekinaIsn) < 1)
            return {};
        return journal::invoiceNumberText(text(row, m_f.rekinaNumurs),
                                          O_ZURNALS.value(row, m_f.rekinaDatums).toDate());
    }
    return {};
}

bool To_zurnalsDati::invoiced(int row) const
{
    // Only "T" counts as invoiced. Null, empty or any other text does not.
    return text(row, m_f.izrakstits) == QLatin1String("T");
}

void To_zurnalsDati::installCalculatedColumns(fb::DataSetModel *model)
{
    // Each closure captures its own name and this object, so the model must not call them after
    // this object is gone.
    for (const QString &name : calculatedNames())
        model->setCalculated(name, [this, name](int row) { return calculated(name, row); });
    // The entry's day, without the stored midnight.
    model->setCalculated(QStringLiteral("DATUMS"), [this](int row) {
        // This replaces the stored DATUMS column with its day alone, such as "14.03.2023". It is
        // empty when the select has no DATUMS.
        return m_f.datums < 0 ? QString()
                              : O_ZURNALS.value(row, m_f.datums)
                                        .toDate()
                                        .toString(QStringLiteral("dd.MM.yyyy"));
    });
}

namespace journal {

core::LookupItems filterEmployeeItems(fb::Transaction &tran)
{
    // Unlike ReloadEmployeeLookup, this list has no visible-employee condition, so every employee
    // above ISN 1 is offered.
    return core::loadLookupItems(
            tran,
            "SELECT N_AGENTS.ISN, N_AGENTS.UZVARDS || ' ' || N_AGENTS.VARDS FROM "
            "N_AGENTS WHERE N_AGENTS.ISN>1 ORDER BY N_AGENTS.UZVARDS, "
            "N_AGENTS.VARDS");
}

core::LookupItems filterServiceGroupItems(fb::Transaction &tran)
{
    return core::loadLookupItems(tran,
                                 "SELECT N_PRGRUPA.ISN, N_PRGRUPA.GNOS FROM N_PRGRUPA "
                                 "WHERE N_PRGRUPA.ISN>1 ORDER BY N_PRGRUPA.GNOS");
}

} // namespace journal
