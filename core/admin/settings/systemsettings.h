#pragma once

#include "core/procs/lookupitems.h"
#include "platform/fb/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace fb {
class StaleRowError;
}

namespace core {

class TMainFormDati;

// The office settings of the one N_ISI row, without widgets: the row held in edit state between
// showings of the settings window, and the services for the discount choice.
class SystemSettings
{
public:
    explicit SystemSettings(TMainFormDati &session);

    // The columns the window edits; each control is named after its column.
    static QStringList editedColumns();

    // Reads the services and the row again and puts the row into edit state; unsaved changes
    // are dropped. The row is made first when the table has none.
    void open();

    fb::DataSet &row() { return m_row; }
    // The services by name, for the discount choice.
    const LookupItems &services() const { return m_services; }
    QVariant value(const QString &column) const;
    void setValue(const QString &column, const QVariant &value);

    // The edit flag of right "12".
    bool canSave() const;
    // Writes the row and commits, then loads the settings every window reads. False, with
    // nothing written, for a user who may not save. A database error is thrown with the row
    // left in edit state; so is fb::StaleRowError, with nothing written, when another
    // workstation changed a column this save writes since the row was read.
    bool save();
    // After a stale save: the row read again and in edit, with what was typed here put back into
    // the columns the other workstation left as they were.
    bool openAfresh(const fb::StaleRowError &refused);

private:
    TMainFormDati &m_session;
    fb::DataSet m_row;
    LookupItems m_services;
};

} // namespace core
