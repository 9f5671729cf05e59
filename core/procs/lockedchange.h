#pragma once

#include "platform/fb/database.h"

#include <QString>

namespace core {

// A change that decides on its row as stored now, not as a list once read it: the transaction
// started, one fb::ChangeUnit opened, then the row read afresh by its key and locked (`select`
// takes :ISN and ends "WITH LOCK"), so that another workstation changing the row meanwhile waits
// or fails instead of being written over. The caller reads row() (eof() when the row is gone),
// closes it before the change's other statements and commits; left without commit(), the unit
// leaves nothing behind.
class LockedChange
{
public:
    LockedChange(fb::Transaction &tran, const fb::Sql &select, int isn);
    LockedChange(const LockedChange &) = delete;
    LockedChange &operator=(const LockedChange &) = delete;

    fb::Query &row() { return m_row; }
    void commit() { m_unit.commit(); }

private:
    fb::ChangeUnit m_unit;
    fb::Query m_row;
};

} // namespace core
