#pragma once

#include "core/procs/refusal.h"
#include "platform/fb/sql.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace core {
class TMainFormDati;
}

namespace reference {

// The special prices of O_SPECCENAS as the client editor and the services catalogue enter them.

enum class SpecialKind { Price = 0, Discount = 1 }; // the "Cena/Atlaide" choice's index

// The last day a new special price is given: 31 December 2030.
QDate specialPriceDefaultEnd();

// The typed value, or the refusal naming `field`, the value's box: "Nav korekta cena/atlaide !!!"
// for no number (empty included), "Nav ievadīta cena/atlaide !!!" for 0. Negative values are
// taken.
struct SpecialValue
{
    double value = 0;
    std::optional<core::Refusal> refusal; // none when the value is taken
};
SpecialValue readSpecialValue(const QString &text, const QString &field);

// One row: a price is FLAG 1 with CENA the value and ATLAIDE 0, a discount FLAG 2 with CENA 0
// and ATLAIDE the value; the dates without their time. Committed at once.
void AddSpecialPrice(core::TMainFormDati &session,
                     int service,
                     int client,
                     const QDate &last,
                     const QDate &first,
                     SpecialKind kind,
                     double value);

// Each row deleted and committed on its own: those before a failure stay deleted.
void deleteSpecialPrices(core::TMainFormDati &session, const QList<int> &keys);

// A client's special prices by service code and name, the later first day first (:ISKLIENTS).
fb::Sql clientSpecialPricesSql();
// A service's special prices by client name (:ISPRECE).
fb::Sql serviceSpecialPricesSql();

} // namespace reference
