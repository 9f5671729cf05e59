#pragma once

#include "core/procs/importclaim.h"

#include <QString>

#include <functional>

namespace payments {

// The lists an office loads from its worksheets, each with a fixed column layout.
enum class SheetList { Agents, Clients, Cases, Contracts, Journal };

struct SheetListTexts
{
    QString fileQuestion; // the open dialog's title
    QString rowStatus;    // followed by the row number while importing
    QString finished;
};
const SheetListTexts &sheetListTexts(SheetList list);

// Loads one list from the first worksheet (workbook order) of an .xls: the rows after the title
// row up to the first one whose end-marking cell is empty. A row whose record is already there
// is passed over, so a sheet can be loaded again; a row naming a client, employee, contract or
// case that does not exist is passed over after its message (a client or contract row with an
// unknown client, and a journal row already booked, silently). A journal row is already booked
// when its entry was made by an import of the same row (its values and its place among the rows
// alike), however edited since; rows of one work pair with the entries imported of it one to one,
// by their keys, then by their hours and amounts, and one left beside an entry is named at the end
// as changed. A row never imported is booked when an entry typed in, or one the earlier version
// imported, holds all it gives but the invoiced mark. A client's name that namesakes share is told
// apart by the row's contract or case, else the run is refused naming the row; a client row is
// another client than a namesake of another registration number. A journal that stops with rows
// after its end says at which row and why. No audit record is written.
class SheetListImport
{
public:
    explicit SheetListImport(core::TMainFormDati &session);

    // One change unit: at the end it commits retaining; on any error (the file, a cell that
    // cannot be converted, a refused statement) nothing of the run stays and the error is thrown.
    // An import of the same list on another workstation is waited for (at most
    // claimWaitSeconds, then the run is refused): its rows are passed over as already there,
    // and a message says so at the end.
    void run(SheetList list, const QString &path);
    int claimWaitSeconds = core::ImportClaim::DefaultWaitSeconds;

    // The row last handled, counted from 1 after the title row.
    int rowReached() const { return m_row; }
    // Told the status text: the list's text with the row number, then its final text.
    std::function<void(const QString &)> onStatus;
    // Told each row handled and the rows the sheet has (the end-marking row may come earlier).
    std::function<void(int done, int total)> onProgress;
    // Told while the run waits for another workstation's import of the list: as the wait
    // begins and about once a second after (the status says so too).
    std::function<void()> onWait;

private:
    void status(const QString &text);

    core::TMainFormDati &m_session;
    int m_row = 0;
};

} // namespace payments
