#pragma once

#include <QString>

namespace core {
class TMainFormDati;
}

namespace core {

// The edit, new and delete flags (1, 2, 3) of one right code, read when a window is activated so
// a change of the user's rights shows at the next activation.
struct RightFlags
{
    bool edit = false;
    bool add = false;
    bool remove = false;

    static RightFlags read(const core::TMainFormDati &session, const QString &code);
};

} // namespace core
