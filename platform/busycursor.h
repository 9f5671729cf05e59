#pragma once

namespace platform {

// The hourglass while a long step runs; the former cursor comes back when the guard
// leaves scope, also through an exception.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_set = false;
};

} // namespace platform
