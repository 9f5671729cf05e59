/*
 * Reads the edit, new and delete flags of one right code, each through its own HasRight call.
 */
#include "core/ui/rightflags.h"

#include "core/session/rights.h"

namespace core {

RightFlags RightFlags::read(const core::TMainFormDati &session, const QString &code)
{
    RightFlags f;
    f.edit = core::HasRight(session, code, 1);
    f.add = core::HasRight(session, code, 2);
    f.remove = core::HasRight(session, code, 3);
    return f;
}

} // namespace core
