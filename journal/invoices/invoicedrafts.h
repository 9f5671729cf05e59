#pragma once

#include "journal/entries/journalrules.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>

namespace core {
class TMainFormDati;
}

namespace journal {

// Invoice drafts: what the invoices made from the journal's entries would hold, filled into Word
// templates from the entries themselves. Nothing is written to the database.

// The first and last day of the journal's selection (its DATUMS_NO and DATUMS_LIDZ values).
std::pair<QDate, QDate> selectionPeriod(const core::BoundSql &conditions);

// The draft file's name for a client: "SIA Ozols_1.docx" for SIA "Ozols". Characters a file name
// cannot hold become "_", blanks and dots at the ends go, at most 100 UTF-16 units are kept, cut
// at a character's end so that a document can be saved under the whole name (see
// word::SavedNameMaxBytes), and an empty name reads "klients".
QString draftFileName(const QString &clientName, int n);

// One client's case: fills `withExpenses` when the case has expenses, else `withoutExpenses`,
// from the entries that `conditions` admit. Returns the document's path; empty after a failure
// that was shown. `outputPath` empty: the engine's own folder.
QString BuildInvoiceDraft(core::TMainFormDati &session,
                          const QString &withExpenses,
                          const QString &withoutExpenses,
                          int client,
                          int caseKey,
                          const core::BoundSql &conditions,
                          const QString &outputPath = QString());

// What the drafts read of one case's service entries (the first group when its entries lie
// under contracts of different fixed fees). The amounts are those of the invoice the entries
// would make: each line rounded to cents once, the totals the sums of the rounded lines (gross
// before the lines' percents); `discount` is what the percents take off, unrounded, to tell
// whether there is one (none under a fixed fee).
struct DraftServiceTotals
{
    double hours = 0, gross = 0, net = 0, vat = 0, discount = 0, fixedFee = 0;
    // What the percents took off the rounded lines: the services less it are their total.
    double shownDiscount() const;
    QString vatExempt, language;
    // Latvian period words only for "LV" or no language; the contract texts English for "EN".
    bool englishWords() const;
    bool englishContract() const;
};
DraftServiceTotals draftServiceTotals(core::TMainFormDati &session,
                                      int client,
                                      int caseKey,
                                      const core::BoundSql &conditions);
// The services amount, net total and VAT: the fixed fee's (fixedFeeAmounts) or the entries' sums,
// rounded.
void draftServiceAmounts(const DraftServiceTotals &totals,
                         double &services,
                         double &net,
                         double &vat);
// The ATLAIDE of the case's first service entry with a discount or surcharge that the invoice
// takes a line of (one with a duration to invoice), in the invoice's order of lines: by date, then
// key; 0 when none.
double draftDiscountPercent(core::TMainFormDati &session,
                            int client,
                            int caseKey,
                            const core::BoundSql &conditions);
// `select` with the draft tables and joins, the two flag conditions, the kind of service (""
// for any) and the client (every client when negative) and, when not 0, the case, both bound;
// `joins` join more.
core::BoundSql draftFrom(const fb::Sql &select,
                         const fb::Sql &kind,
                         int client,
                         int caseKey,
                         const fb::Sql &joins = fb::Sql());
extern const fb::Sql DraftServiceKind;

// The cases of `client` holding a service entry that `conditions` admit, with the client's name.
struct DraftCase
{
    int client = 0;
    int caseKey = 0;
    QString name;
};
QList<DraftCase>
draftCases(core::TMainFormDati &session, int client, const core::BoundSql &conditions);

// What "Rēķina projekts" says when `client` (every client when negative) has no case to draft
// within `conditions`: that every service entry is invoiced or kept out of invoices, or that
// there may be expenses alone.
QString noDraftMessage(core::TMainFormDati &session, int client, const core::BoundSql &conditions);

// "Rēķina projekts": a draft of every case of `client` holding a service entry that
// `conditions` admit, saved beside the templates. The templates are those of the journal
// windows' key; missing ones are asked for. Returns the drafts made.
QStringList MakeInvoiceDraftDocuments(core::TMainFormDati &session,
                                      int client,
                                      const core::BoundSql &conditions);

// "Rēķina projekts - visiem klientiem": a draft of every case of every client of the selection,
// from the two templates without discount.
QStringList makeInvoiceDraftsForAllClients(core::TMainFormDati &session,
                                           const core::BoundSql &conditions);

} // namespace journal
