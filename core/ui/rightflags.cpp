#include "core/ui/rightflags.h"

#include "core/session/rights.h"

namespace core {

RightFlags RightFlags::read(const TMainFormDati &session, const QString &code)
{
    RightFlags f;
    f.edit = HasRight(session, code, 1);
    f.add = HasRight(session, code, 2);
    f.remove = HasRight(session, code, 3);
    return f;
}

} // namespace core
