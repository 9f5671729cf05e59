#pragma once

#include <QString>

namespace fb {
class Transaction;
} // namespace fb

namespace core {

// Whether `target` lies under `dragged` in the table's rows (ISN, ISPARENT): the walk up from
// `target` reads "SELECT ISN, ISPARENT FROM <table> WHERE ISN = :Isn" until a parent of 0 or
// NULL, a missing row, `dragged`, or a key already passed (a cycle in the data). `table` must
// be one of the database's (fb::DbError otherwise).
bool isUnderNode(fb::Transaction &tran, const QString &table, int target, int dragged);

} // namespace core
