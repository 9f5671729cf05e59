#pragma once

#include "core/procs/boundsql.h"
#include "journal/entries/journalrules.h"

#include <QString>

namespace core {
class TMainFormDati;
}

namespace journal {

// The draft select of the report layout drafts for one case: a row per contract name and
// employee, the totals of the services alone, a discount and an advance side by side; the
// computed values bound with the selection's own.
core::BoundSql invoiceDraftReportQuery(core::TMainFormDati &session,
                                       int client,
                                       int caseKey,
                                       const core::BoundSql &conditions);

// The draft layout that ships with the program, beside the Word templates.
inline const QString DraftLayoutFile = QStringLiteral("RekinaProjekts.qr2");

// "Rēķina projekts" through the report layout: the layout of the journal windows' key, else
// the office's own or the shipped `layoutName` (asked for when there is none), then a preview
// of every case of `client` that `conditions` admit. Returns the previews shown.
int MakeInvoiceDraftReport(core::TMainFormDati &session,
                           int client,
                           const core::BoundSql &conditions,
                           const QString &layoutName = DraftLayoutFile);

// The invoice data's field names with a sample value each, for the invoice-form editor: one row
// per contract, case and employee of the sample client's unbilled services.
fb::Sql sampleInvoiceQuery();

} // namespace journal
