#pragma once

#include "core/procs/lookupitems.h"
#include "core/procs/refusal.h"
#include "journal/entries/journalrules.h"
#include "reference/clients/clientbox.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
}

namespace journal {

// What pricing reads of a service for an entry.
struct ServicePrice
{
    PriceEntry price;
    bool counted = false; // DAUDZUMS_GABALI "T"
    int kind = 0;         // TIPS: 0 a service, 1 an expense
};

// Prices an entry of `service` for `client` on `day`: the service's price and VAT, no VAT for an
// exempt client, and the client's special price for the service whose period holds the day (an
// empty bound is open), the latest start among several. `discount` is the entry's discount, kept
// when there is no special price.
ServicePrice loadServicePrice(
        core::TMainFormDati &session, int service, int client, const QDate &day, double discount);

using reference::ClientItem;
using reference::ClientItems;

// The entry as the panel holds it before saving.
struct EntryInput
{
    QDate day;
    int service = 0;
    int agent = 0;
    QString clientText;  // the client box's text: an item's text or a client's name
    int heldClient = 0;  // the entry's client, or the one chosen with the picker or a box item
    ClientItems clients; // the box's items
    int contract = 0;
    int caseKey = 0;
    QString description;
    // The number boxes: the duration (a counted service's quantity, under `durationCaption`) and
    // the invoiced duration as typed; price, VAT and discount as the numbers their boxes stand
    // for (nothing: a text that is no number).
    bool counted = false;
    QString durationCaption;
    QString duration;
    QString invoicedDuration;
    std::optional<double> price = 0.0;
    std::optional<double> vat = 0.0;
    std::optional<double> discount = 0.0;
};

// The first check that fails, in order: the look-ups, the description and the day, then the
// numbers (checkEntryNumbers). The refusal's field is the entry panel's control that gets the
// focus (empty: the focus stays). `client` is the entry's client (entryClient). `storedDay` is the
// day an edited entry is stored under: a locked one is neither changed nor left.
std::optional<core::Refusal> ValidateJournalEntry(core::TMainFormDati &session,
                                                  const EntryInput &entry,
                                                  int &client,
                                                  const QDate &storedDay = {});

// A duration box left empty (or showing only its mask's ":").
bool isBlankDuration(QString text);
// Each number box holds a number of its kind within its bounds, and the entry's sum stays an
// amount; else the box is named.
std::optional<core::Refusal> checkEntryNumbers(const EntryInput &entry);

// An entry with a duration (or quantity) but none to invoice, not kept off invoices: saved so,
// it is never invoiced.
bool lacksInvoicedDuration(const EntryInput &entry, bool excluded);
// The question asked before such an entry is saved.
QString noInvoicedDurationQuestion(bool counted);

// The client an entry is saved under. While the box's text still names the client held (the
// entry's own, or the one chosen with the picker or a box item), that client, by its key;
// otherwise the client whose item text or name is typed. 0 when the text names none; -1 when it
// names several (a name namesakes share).
int entryClient(core::TMainFormDati &session,
                const ClientItems &items,
                const QString &text,
                int held);

// The service a new entry starts with (DEF_PRECE "T"), 0 when none is marked.
int defaultService(core::TMainFormDati &session);

// Writes the appended or edited entry of `data` and its audit record ("J" new, "L" edited,
// number the client's name) as one change unit, then commits retaining. Returns the entry's key.
int saveEntry(core::TMainFormDati &session, fb::DataSet &data, const QString &clientName);

// Deletes the current entry of `data`: the audit record "D" (number the client's name KLIENTS,
// date the entry's) and the DELETE as one change unit, committed retaining. The entry is read
// afresh under a lock first: one invoiced meanwhile, or gone, is refused with the message
// returned, and nothing is written. Empty when deleted. A failure leaves neither and is thrown.
QString deleteEntry(core::TMainFormDati &session, const fb::DataSet &data);

} // namespace journal
