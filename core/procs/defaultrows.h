#pragma once

#include "platform/fb/sql.h"

#include <QList>
#include <QString>

namespace core {

class TMainFormDati;

// The placeholder row (key 1, "Nav noteikts") of a reference table, made when missing in the
// session's shared transaction, without a commit. A failed insert is shown with the database's
// message; any other database error reaches the caller. Only the eleven reference tables are
// accepted; another name throws fb::DbError.
void EnsureDefaultRow(TMainFormDati &session, const QString &table);
// EnsureDefaultRow for every reference table, each after the tables its placeholder refers to.
void EnsureDefaultRows(TMainFormDati &session);

// The reference tables in the order EnsureDefaultRows treats them.
const QList<fb::Sql> &defaultRowTables();

} // namespace core
