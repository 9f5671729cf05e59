#pragma once

#include "core/procs/importclaim.h"
#include "platform/fb/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace reference {

// The client columns a worksheet header may name (the client card's columns but ISN).
const QList<fb::Sql> &clientImportColumns();

// Loads clients from the first worksheet (workbook order) of an .xls: the header row names
// N_KLIENTS columns in any case and order; each further row inserts a client, or updates every
// client holding the row's REGNR. Values are bound, with ' and " turned into blanks. Rows stop
// at the first empty first cell. A failed row is shown ("Neizdevās pievienot !!! " + reason),
// counted and skipped; the shared transaction is committed retaining every 500th row count and
// at the end. The clients a run that died had added are known by their rows until an import of
// their own list ends, whatever lists are imported meanwhile.
class ClientSheetImport
{
public:
    explicit ClientSheetImport(core::TMainFormDati &session);

    // Throws sheets::SheetError on a file that cannot be read; rows written before stay. Throws
    // core::ConversionError naming the cell, before anything is written, when a KONSIGN_DIENAS
    // value is no whole number from 0 to 36 500. An import of clients on another workstation is
    // waited for (at most claimWaitSeconds, then the run is refused with nothing written); its
    // clients are then found, and a message says so.
    void run(const QString &path);
    int claimWaitSeconds = core::ImportClaim::DefaultWaitSeconds;

    int rowsRead() const { return m_rowsRead; }
    int rowsFailed() const { return m_failed; }
    // Told the row count (rows read so far) at each commit retaining.
    std::function<void(int rowsRead)> onCommit;
    // Told each row handled and the rows the sheet has (the first empty row may come earlier).
    std::function<void(int done, int total)> onProgress;
    // Told while the run waits for another workstation's import of clients: as the wait begins
    // and about once a second after.
    std::function<void()> onWait;

private:
    core::TMainFormDati &m_session;
    int m_rowsRead = 0;
    int m_failed = 0;
};

} // namespace reference
