#pragma once

#include "platform/fb/database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace core {

class TMainFormDati;

// The lists the worksheet imports write, each claimed under its table's name.
enum class ImportedList { Agents, Clients, Cases, Contracts, Journal };

// Held while a worksheet import writes its list, so that two workstations importing at once
// take turns: the second waits until the first has committed (or undone) its rows, and then
// finds them already there. The claim is a row inserted in a transaction of its own that is
// never committed: it goes with release(), the destructor, or a lost connection, and with the
// program when it dies. A waiting claim tries again and again, each try waiting a second on the
// holder's lock, so that it goes on as soon as the holder ends or dies.
class ImportClaim
{
public:
    static constexpr int DefaultWaitSeconds = 30;

    // Takes the claim; when another workstation holds it, waits at most waitSeconds for it to
    // go, then refuses with platform::Error in Latvian. onWait is told as the wait begins and
    // again after each try (about once a second), so that a window can show it and paint.
    ImportClaim(TMainFormDati &session,
                ImportedList list,
                int waitSeconds = DefaultWaitSeconds,
                const std::function<void()> &onWait = {});
    // The same for several names at once (at most 31 characters each), all or none: taken in
    // their sorted order, so that two workstations wanting some of the same names never hold
    // one each of two and wait for each other.
    ImportClaim(TMainFormDati &session,
                QStringList names,
                int waitSeconds = DefaultWaitSeconds,
                const std::function<void()> &onWait = {});
    ~ImportClaim();
    ImportClaim(const ImportClaim &) = delete;
    ImportClaim &operator=(const ImportClaim &) = delete;

    // Whether another workstation's import of the list was under way as this one began.
    bool waited() const { return m_waited; }
    // Lets the next import of the list go: after the import's rows are committed or undone.
    void release();

private:
    bool tryClaim(const QStringList &names);

    fb::Transaction m_tran;
    bool m_waited = false;
};

// What the status says while a workstation waits for another's import.
QString waitingForImportText();

} // namespace core
