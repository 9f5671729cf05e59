/*
 * Reads and changes the department table N_NODALA through free functions that share the session's
 * CORVANTIS_DB_TRAN, which tranOf starts on demand. Each write runs one statement inside an
 * fb::ChangeUnit and commits that unit once the statement returns; newDepartment also writes its
 * audit record inside the same unit. Reads run on the same transaction without a unit. The two
 * check functions use no session and only decide which refusal, if any, the tree window shows.
 */
#include "reference/departments/departments.h"

#include "core/procs/audit.h"
#include "core/procs/treedrop.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"

#include <QDateTime>

namespace reference {

namespace {

// Starting only when needed lets every caller use the transaction without knowing whether earlier
// work left it running.
fb::Transaction &tranOf(core::TMainFormDati &session)
{
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    return session.CORVANTIS_DB_TRAN;
}

void execAndCommit(core::TMainFormDati &session, const fb::Sql &sql, const QVariantMap &values)
{
    fb::Transaction &tran = tranOf(session);
    // The unit is committed only after exec returns, so a thrown database error skips the commit.
    fb::ChangeUnit unit(tran);
    fb::Query q(tran, sql);
    q.exec(values);
    unit.commit();
}

} // namespace

void resetSelfParentDepartments(core::TMainFormDati &session)
{
    // The condition compares two columns of one row, so only rows that name themselves as parent
    // are changed.
    execAndCommit(session, "UPDATE N_NODALA SET ISPARENT = 0 WHERE ISPARENT=ISN", {});
}

int newDepartment(core::TMainFormDati &session, int parent, const QString &name)
{
    fb::Transaction &tran = tranOf(session);
    fb::ChangeUnit unit(tran);
    // A top-level row gets ISPARENT 0 written literally, which is why ISPARENT is bound only for
    // the second statement; RETURNING ISN gives the generated key that scalar() reads.
    fb::Query q(tran,
                parent == 0 ? fb::Sql("INSERT INTO N_NODALA (ISPARENT, GNOS) VALUES (0,:GNOS)"
                                      " RETURNING ISN")
                            : fb::Sql("INSERT INTO N_NODALA (ISPARENT, GNOS) VALUES "
                                      "(:ISPARENT,:GNOS) RETURNING ISN"));
    q.setParam(QStringLiteral("GNOS"), name);
    if (parent != 0)
        q.setParam(QStringLiteral("ISPARENT"), parent);
    const int key = q.scalar().toInt();
    // The audit record is written before the commit in the same unit, so the new row and its log
    // entry are committed together; the date passed is today at midnight.
    core::LogOperation(session,
                       QStringLiteral("J"),
                       name,
                       QStringLiteral("N_NODALA"),
                       nullptr,
                       QString(),
                       key,
                       QDateTime(QDate::currentDate(), QTime(0, 0)));
    unit.commit();
    return key;
}

QString departmentName(core::TMainFormDati &session, int isn, bool *found)
{
    fb::Query q(tranOf(session), "SELECT GNOS FROM N_NODALA WHERE ISN=:Isn");
    q.setParam(QStringLiteral("Isn"), isn);
    q.open();
    // found may be null; without it a missing row and a stored empty name both give an empty
    // string.
    if (found)
        *found = !q.eof();
    return q.eof() ? QString() : q.field(0).asString();
}

void renameDepartment(core::TMainFormDati &session, int isn, const QString &name)
{
    execAndCommit(session,
                  "UPDATE N_NODALA SET GNOS=:GNOS WHERE ISN = :Isn",
                  {{QStringLiteral("GNOS"), name}, {QStringLiteral("Isn"), isn}});
}

bool isUnderDepartment(core::TMainFormDati &session, int target, int dragged)
{
    return core::isUnderNode(tranOf(session), QStringLiteral("N_NODALA"), target, dragged);
}

void setDepartmentParent(core::TMainFormDati &session, int isn, int parent)
{
    execAndCommit(session,
                  "UPDATE N_NODALA SET ISPARENT=:ISPARENT WHERE ISN = :Isn",
                  {{QStringLiteral("ISPARENT"), parent}, {QStringLiteral("Isn"), isn}});
}

void moveDepartmentToTop(core::TMainFormDati &session, int isn)
{
    execAndCommit(session,
                  "UPDATE N_NODALA SET ISPARENT=0 WHERE ISN=:ISN",
                  {{QStringLiteral("ISN"), isn}});
}

void deleteDepartment(core::TMainFormDati &session, int isn)
{
    execAndCommit(session, "DELETE FROM N_NODALA WHERE ISN=:IsnA", {{QStringLiteral("IsnA"), isn}});
}

std::optional<core::Refusal> checkDepartmentEdit(int isn)
{
    if (isn == PlaceholderDepartment)
        return core::Refusal{QStringLiteral("Šis ir sistēmas parametrs, labot nedrīkst !!!"), {}};
    return std::nullopt;
}

std::optional<core::Refusal> checkDepartmentDelete(int isn, bool hasSubDepartments)
{
    // A key of 0 (no selection) is refused first, and the placeholder before the children test, so
    // the placeholder always gets the system message.
    if (isn == 0)
        return core::Refusal{QStringLiteral("Nav datu ko dzēst !!!"), {}};
    if (isn == PlaceholderDepartment)
        return core::Refusal{QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!"), {}};
    if (hasSubDepartments)
        return core::Refusal{
                QStringLiteral("Dzēst nedrīkst, dotajai nodaļai ir pakārtotās nodaļas !!!"), {}};
    return std::nullopt;
}

} // namespace reference
