/*
 * Turns sort orders from the registry and clicks on grid titles into ORDER BY texts taken only
 * from a list's own table. fromStored matches a stored text against each row's order and, when
 * reversible, its reversed form, giving the fallback when none matches. allows asks whether that
 * match returns the same text. click picks the row for a title, or the otherFields row, and
 * reverses it on a repeated click.
 */
#include "core/procs/sortorders.h"

namespace core {

namespace {

// Each key of the order followed by " DESC".
fb::Sql reversed(const fb::Sql &order)
{
    // "A, B" becomes "A DESC, B DESC"; the keys must be separated by ", ".
    return order.replaced(", ", " DESC, ") + " DESC";
}

const SortOrder *rowWithField(const QList<SortOrder> &rows, const QString &field)
{
    for (const SortOrder &row : rows)
        if (row.field == field)
            return &row;
    return nullptr;
}

const SortOrder *rowWithOrder(const QList<SortOrder> &rows, const fb::Sql &order)
{
    for (const SortOrder &row : rows)
        if (row.order == order)
            return &row;
    return nullptr;
}

} // namespace

bool SortOrders::allows(const QString &order) const
{
    // The fallback's own text is allowed too, since fromStored returns it unchanged.
    return fromStored(order).text() == order;
}

fb::Sql SortOrders::fromStored(const QString &stored) const
{
    for (const SortOrder &row : rows) {
        if (stored == row.order.text())
            return row.order;
        if (reversible) {
            const fb::Sql turned = reversed(row.order);
            if (stored == turned.text())
                return turned;
        }
    }
    return fallback;
}

std::optional<SortOrder> SortOrders::click(const QString &field, const SortOrder &last) const
{
    const SortOrder *other = otherFields.isEmpty() ? nullptr : rowWithOrder(rows, otherFields);
    const SortOrder *row = field.isEmpty() ? nullptr : rowWithField(rows, field);
    if (!row)
        row = other;
    if (!row)
        return std::nullopt;
    bool turned = false;
    if (reversible) {
        const bool unclicked = last.field.isEmpty();
        const QString lastField = unclicked && other ? other->field : last.field;
        // A click on the field already sorted turns the order only when that sort was ascending,
        // so a third click returns to ascending. Before any click the list counts as sorted on the
        // otherFields row's field, so the first click on that field already turns it.
        turned = field == lastField && (unclicked || !last.descending);
    }
    // The row's own descending flag is flipped when the order is turned.
    return SortOrder{field, turned ? reversed(row->order) : row->order, row->descending != turned};
}

} // namespace core
