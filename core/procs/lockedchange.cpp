/*
 * Builds a LockedChange in order: the transaction is started, then the unit is opened, then the
 * locked row is read.
 */
#include "core/procs/lockedchange.h"

namespace core {

namespace {

// m_unit is declared before m_row, so the unit exists before the row is read.
fb::Transaction &started(fb::Transaction &tran)
{
    tran.startIfNeeded();
    return tran;
}

} // namespace

LockedChange::LockedChange(fb::Transaction &tran, const fb::Sql &select, int isn)
    : m_unit(started(tran))
    , m_row(tran, select)
{
    m_row.setParam(QStringLiteral("ISN"), isn);
    m_row.open();
}

} // namespace core
