#pragma once

#include "documents/templates/wordtemplates.h"
#include "journal/entries/journalrules.h"

#include <QString>

namespace core {
class TMainFormDati;
}

namespace journal {

// The draft select of the report layout drafts for one case: a row per contract name and
// employee, the totals of the services alone, a discount and an advance side by side; the
// computed values bound with the selection's own.
documents::TemplateQuery invoiceDraftReportQuery(core::TMainFormDati &session,
                                                 int client,
                                                 int caseKey,
                                                 const SelectionConditions &conditions);

// "Rēķina projekts" through the report layout: the layout of the journal windows' key (asked
// for when none is kept), then a preview of every case of `client` that `conditions` admit.
// Returns the previews shown.
int MakeInvoiceDraftReport(core::TMainFormDati &session,
                           int client,
                           const SelectionConditions &conditions);

} // namespace journal
