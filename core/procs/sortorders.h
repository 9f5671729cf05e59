#pragma once

#include "platform/fb/sql.h"

#include <QList>
#include <QString>

#include <optional>

namespace core {

// One sort of a list: the grid field whose title gives it (empty: an order the list sets itself,
// or one older versions kept), its ORDER BY text as the registry keeps it, and whether it sorts
// downwards (the title's arrow).
struct SortOrder
{
    QString field{};
    fb::Sql order{};
    bool descending = false;
};

// A list's sort orders. Their text goes into a select's ORDER BY and comes back from the
// registry, which is outside input: only the table's own texts are ever used.
struct SortOrders
{
    QList<SortOrder> rows{};
    // What a stored text outside the table becomes.
    fb::Sql fallback{};
    // The order a click on a title outside the table gives; empty: such a click sorts nothing.
    fb::Sql otherFields{};
    // A second click on the same title turns the order round (each key + " DESC"); the rows
    // are then the ascending orders.
    bool reversible = false;

    // Whether the list makes this order text (the fallback included).
    bool allows(const QString &order) const;
    // The table's own text of a stored order when the list makes it, else the fallback: the one
    // way an order kept outside the program reaches a select.
    fb::Sql fromStored(const QString &stored) const;
    // The sort after a click on the title of `field` while the list stands sorted as `last`;
    // nothing when that title sorts nothing. Before any click a list stands on the field of
    // `otherFields`' row.
    std::optional<SortOrder> click(const QString &field, const SortOrder &last = {}) const;
};

} // namespace core
