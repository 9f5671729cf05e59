#include "core/procs/sortorders.h"

#include <QStringList>

namespace core {

namespace {

QString reversed(const QString &order)
{
    QStringList keys = order.split(QStringLiteral(", "));
    for (QString &key : keys)
        key += QStringLiteral(" DESC");
    return keys.join(QStringLiteral(", "));
}

const SortOrder *
rowWith(const QList<SortOrder> &rows, QString SortOrder::*member, const QString &text)
{
    for (const SortOrder &row : rows)
        if (row.*member == text)
            return &row;
    return nullptr;
}

} // namespace

bool SortOrders::allows(const QString &order) const
{
    if (order == fallback)
        return true;
    for (const SortOrder &row : rows)
        if (order == row.order || (reversible && order == reversed(row.order)))
            return true;
    return false;
}

QString SortOrders::fromStored(const QString &stored) const
{
    return allows(stored) ? stored : fallback;
}

std::optional<SortOrder> SortOrders::click(const QString &field, const SortOrder &last) const
{
    const SortOrder *other
            = otherFields.isEmpty() ? nullptr : rowWith(rows, &SortOrder::order, otherFields);
    const SortOrder *row = field.isEmpty() ? nullptr : rowWith(rows, &SortOrder::field, field);
    if (!row)
        row = other;
    if (!row)
        return std::nullopt;
    bool turned = false;
    if (reversible) {
        const bool unclicked = last.field.isEmpty();
        const QString lastField = unclicked && other ? other->field : last.field;
        turned = field == lastField && (unclicked || !last.descending);
    }
    return SortOrder{field, turned ? reversed(row->order) : row->order, row->descending != turned};
}

} // namespace core
