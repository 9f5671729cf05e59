#pragma once

#include "platform/fb/sql.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace core {
class TMainFormDati;
}

namespace journal {

// The four Word templates of invoices and drafts, in the order they are asked for: with
// expenses, with expenses and a discount, without expenses, without expenses and a discount.
struct InvoiceTemplates
{
    enum Kind { WithExpenses, WithExpensesDiscount, WithoutExpenses, WithoutExpensesDiscount };
    QString paths[4];

    const QString &path(Kind kind) const { return paths[kind]; }
    static Kind choose(bool expenses, bool discount)
    {
        if (expenses)
            return discount ? WithExpensesDiscount : WithExpenses;
        return discount ? WithoutExpensesDiscount : WithoutExpenses;
    }
};

// How a set of templates is kept and asked for: its registry key and, per template, the file
// dialog's title and the preset file name in the current directory.
struct TemplateSetting
{
    QString value;
    QString title;
    QString presetName;
};

// The registry values under `key` (opened, never created, for reading); missing ones stay empty.
QStringList readTemplatePaths(const QString &key, const QList<TemplateSetting> &settings);
void writeTemplatePaths(const QString &key,
                        const QList<TemplateSetting> &settings,
                        const QStringList &paths);
// The files to use for the settings' `paths`. A setting that names no template takes the one
// the program proposes (the office's own copy or the shipped one, of the preset's name as .docx)
// and stays empty; a named file that does not exist is asked for with the journal's DOC file
// dialog, whose answer replaces the setting (a cancelled dialog empties it). Empty when a file
// is still missing.
QStringList askMissingTemplates(const QList<TemplateSetting> &settings, QStringList &paths);

// The service period in words: "2024. gada janvāris-marts", in English "2024. year
// January-March"; only one month name when both ends lie in the same month.
QString periodInWords(const QDate &from, const QDate &to, bool english);
// The period as text: "01.01.2024-31.03.2024".
QString periodText(const QDate &from, const QDate &to);
// An amount as a document shows it whatever the machine: two decimals, rounded as amounts are,
// and a decimal comma ("1234,50").
QString documentAmount(double amount);
// The SQL of a column holding `expression` as a document shows an amount ("1234,50"), rounded
// to cents as documentAmount() rounds, so that printed lines add up to the printed totals.
fb::Sql documentAmountSql(const fb::Sql &expression, const fb::Sql &alias);
// The SQL of a quantity as a document shows it: at most two decimals, rounded as amounts are, no
// trailing zeros, a decimal comma ("2", "1,5").
fb::Sql documentQuantitySql(const fb::Sql &expression, const fb::Sql &alias);
// A line's price and amount as a document shows them: the columns CENA_TXT and SUMMA_TXT, or
// with `suffix` "2" CENA2_TXT and SUMMA2_TXT.
fb::Sql lineAmountColumns(const fb::Sql &price, const fb::Sql &amount, const fb::Sql &suffix);
// The office's own details from its settings (N_ISI), for the supplier's block: the columns
// BIROJA_NOSAUKUMS, BIROJA_ADRESE, BIROJA_REGNR, BIROJA_PVNKODS, BIROJA_BANKA,
// BIROJA_BANKAS_KODS and BIROJA_KONTS, and the join of the settings' one row that they read.
fb::Sql officeColumns();
fb::Sql officeJoin();
// Whether the documents of `templates` may be made: a shipped template (or a copy of one under its
// name) prints the office's own details as the supplier, so while the settings still hold the
// start-up name or registration number the user is sent to "Sistēmas iestatīšana" and false
// returned.
bool officeReadyFor(core::TMainFormDati &session, const QStringList &templates);
// The message that says so.
QString startupOfficeText();
// An amount standing bare in SQL: two decimals and a point.
QString bareAmount(double amount);
// The values a document's select shows that the program computes (periods, totals, texts): each
// becomes a column of the select list whose value is bound, never pasted into the SQL text.
class ComputedColumns
{
public:
    // "CAST(:C_ALIAS AS VARCHAR(n)) ALIAS", the text fetched back as it was given.
    fb::Sql text(const fb::Sql &alias, const QString &value);
    // "CAST(:C_ALIAS AS NUMERIC(18,2)) ALIAS", the amount rounded to cents.
    fb::Sql amount(const fb::Sql &alias, double value);
    // The bound values, with a selection's own values added.
    QVariantMap values(const QVariantMap &selection = {}) const;

private:
    QVariantMap m_values;
};
// The SQL of a duration column in hours and minutes, as the total's text writes them
// ("1h 30 min", "10h 00 min").
fb::Sql hoursMinutesSql(const fb::Sql &column, const fb::Sql &alias);
// A line's duration as hoursMinutesSql() writes it, or a counted service's quantity as
// documentQuantitySql() does ("1"); N_PRECE is the line's service.
fb::Sql lineDurationSql(const fb::Sql &column, const fb::Sql &alias);
// The value, or NULL for the placeholder row (key 1, "Nav noteikts") and for no row at all: the
// documents say nothing about a contract or case that was never chosen.
fb::Sql unlessPlaceholder(const fb::Sql &key, const fb::Sql &value);
// The lead-in and contract name columns (LIGUMS_TXT, LIGUMS_GNOS), in English or Latvian; none
// for the placeholder contract or no contract, told by `contractKey` (in a grouped select an
// aggregate of N_LIGUMS.ISN).
fb::Sql contractColumns(bool english, const fb::Sql &contractKey = "N_LIGUMS.ISN");
// The case's label and name columns (LIETA_TXT "Lieta:", LIETA_GNOS); none for the placeholder
// case or no case, as contractColumns() leaves off the contract.
fb::Sql caseColumns(const fb::Sql &caseKey = "N_LIETA.ISN");
// The totals as the templates show them, from KOPA_STUNDAS to KOPSUMMA (the total and VAT less
// the advance), then KOPSUMMA_NUM, the amount to pay with a point whatever the locale, for the
// amount-in-words markers; each followed by ", " and its value bound in `columns`.
struct DocumentTotals
{
    double hours = 0;
    double services = 0;
    double expenses = 0;
    double net = 0;
    double vat = 0;
    double advance = 0;
};
fb::Sql totalsColumns(const DocumentTotals &totals, ComputedColumns &columns);
// The expense lines as the templates' second table shows them, from PERIODS2 to
// ILGUMS_REKINA_TXT, read from the columns that hold a line's day, text, price, quantity and
// discount; the period and the expenses' total bound in `columns`.
struct ExpenseLineColumns
{
    fb::Sql day, text, price, quantity, discount;
};
fb::Sql expenseColumns(const ExpenseLineColumns &line,
                       const QString &period,
                       double expenses,
                       ComputedColumns &columns);
// The client's advance a document may still take off: the payments' unspent remainders
// (O_APMAKS_HD.PARPALIKUMS) less what the documents of invoices other than `invoice` took off and
// those invoices' payments have not settled yet; 0 without payments, below 0 when more was taken.
double clientAdvance(core::TMainFormDati &session, int client, int invoice = 0);
// The advance a draft of `total` takes off: clientAdvance(), at most the total, never below 0.
double draftAdvance(core::TMainFormDati &session, int client, double total);
// The name an invoice's document is saved under: its number and client, "RK-7 SIA Ozols" for
// SIA "Ozols", each made fit for a file name; empty when both are.
QString invoiceDocumentName(const QString &number, const QString &client);
// The message of a document that could not be made.
QString draftFailedText(const QString &reason);

// The discount's text of a percent discount: "Atlaide/Discount 10%" for -10.
QString discountText(double percent);

// "Rēķins" of the invoice window: the invoice document of invoice `invoice`, its period words
// from the service period. The templates are those of the invoice window's key; missing ones
// are asked for and nothing is made without all four. Returns the document's path, empty when
// none was made.
QString printInvoiceDocument(core::TMainFormDati &session,
                             int invoice,
                             const QDate &periodFrom,
                             const QDate &periodTo);

// Fills the template chosen for invoice `invoice` from the four (which must exist) and returns
// the document's path; empty after a failure that was shown. The client's advance taken off is the
// one the first document made took off, kept with the invoice: clientAdvance() as read under lock,
// at most what was still to pay on the invoice.
// `outputPath` empty: the engine's own folder, under the invoice's number and client ("RK-7 SIA
// Ozols.docx", then " (2)").
QString BuildInvoiceDocument(core::TMainFormDati &session,
                             const InvoiceTemplates &templates,
                             int invoice,
                             const QDate &periodFrom,
                             const QDate &periodTo,
                             const QString &outputPath = QString());

} // namespace journal
