#pragma once

#include <QString>

namespace core {
class TMainFormDati;
}

namespace app {

// What the main window does in the database and with the rights, without widgets.
class MainWindowLogic
{
public:
    explicit MainWindowLogic(core::TMainFormDati &session)
        : m_session(session)
    {}

    // The office settings, then the placeholder rows when the case table lacks its own; those
    // are committed at once so that other workstations see them and a later full rollback of the
    // shared transaction keeps them. Errors reach the caller.
    void prepareSession();

    // Whether the user of the session may use a command of the right code: the view flag of the
    // code; "KELDU" holds every code but "17", "none" included.
    bool commandAllowed(const QString &rightCode) const;
    bool isBuiltInUser() const;

private:
    core::TMainFormDati &m_session;
};

} // namespace app
