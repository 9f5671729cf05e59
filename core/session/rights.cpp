#include "core/session/rights.h"

#include "core/session/mainformdati.h"

namespace core {

bool rightGranted(const QString &userName, const QString &rights, const QString &code, int flag)
{
    if (userName == QLatin1String("KELDU"))
        return code != QLatin1String(rights::NeraditCenas);
    // Only a two-digit code followed by "_" is sure to match at the start of an entry, and only
    // flags 0 to 3 belong to that entry.
    if (code.size() != 2 || flag < 0 || flag > 3)
        return false;
    const qsizetype at = rights.indexOf(code + QLatin1Char('_'));
    if (at < 0)
        return false;
    const qsizetype flagAt = at + 3 + flag;
    return flagAt < rights.size() && rights.at(flagAt) == QLatin1Char('T');
}

bool HasRight(const QString &code, int flag)
{
    return MainFormDati && HasRight(*MainFormDati, code, flag);
}

bool HasRight(const TMainFormDati &session, const QString &code, int flag)
{
    return core::rightGranted(session.CurrentUserName, session.CurrentUserRights, code, flag);
}

} // namespace core
