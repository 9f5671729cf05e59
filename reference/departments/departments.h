#pragma once

#include "core/procs/refusal.h"

#include <QString>

#include <optional>

namespace core {
class TMainFormDati;
}

// The department table N_NODALA: rows of the department tree, each under its ISPARENT (0 or NULL
// at the top). Every change is committed retaining on the session's shared transaction.
namespace reference {

inline constexpr int PlaceholderDepartment = 1; // "Nav noteikts"

// A row that is its own parent is made top-level.
void resetSelfParentDepartments(core::TMainFormDati &session);
// A new department named `name` under `parent` (0: the top level), audited "J"; its key.
int newDepartment(core::TMainFormDati &session, int parent, const QString &name);
// The stored name; `found` tells whether the row exists.
QString departmentName(core::TMainFormDati &session, int isn, bool *found = nullptr);
// The new name stored at once, without an audit record.
void renameDepartment(core::TMainFormDati &session, int isn, const QString &name);
// Whether `target` lies under `dragged` in the stored rows (a cycle in the data ends the walk).
bool isUnderDepartment(core::TMainFormDati &session, int target, int dragged);
void setDepartmentParent(core::TMainFormDati &session, int isn, int parent);
void moveDepartmentToTop(core::TMainFormDati &session, int isn);
// Deletes the row; a database error (rows that refer to it) is thrown and nothing changes.
void deleteDepartment(core::TMainFormDati &session, int isn);

// The tree window's refusals of "Labot" and "Dzēst" on the selected department (0: none), in
// order; a department with sub-departments in the tree is never deleted.
std::optional<core::Refusal> checkDepartmentEdit(int isn);
std::optional<core::Refusal> checkDepartmentDelete(int isn, bool hasSubDepartments);

} // namespace reference
