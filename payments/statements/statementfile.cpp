/*
 * Picks a statement file with the user's help and hands its bytes to the camt or FidaVista reader.
 * The last chosen path is kept in the registry and offered as the proposal next time.
 */
#include "payments/statements/statementreaders.h"

#include "platform/registry.h"
#include "platform/xmllimits.h"

#include <QFile>

namespace payments::statements {

namespace {
const QString importKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\ImportsNoBankam");
}

StatementFile chooseStatementFile(const std::function<QString(const QString &proposed)> &askFile)
{
    platform::Registry registry;
    QString proposed;
    if (registry.openKey(importKey, false))
        proposed = registry.readString(QStringLiteral("ISOXMLDir")).value_or(QString());
    registry.closeKey();

    const QString path = askFile(proposed);
    // The answer is stored before it is checked, so whatever was chosen is proposed next time.
    if (registry.openKey(importKey, true))
        registry.writeString(QStringLiteral("ISOXMLDir"), path);
    registry.closeKey();

    QFile file(path);
    // An empty path fails the same way as a file that cannot be opened.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw StatementError(QStringLiteral("Nevar atvērt failu \"%1\"").arg(path));
    // The size is checked before readAll, so an oversized file is refused without being loaded
    // into memory.
    if (file.size() > platform::xml::MaxPartBytes)
        throw StatementError(QStringLiteral("Konta izraksta fails ir bojāts !!!\n") + path
                             + QStringLiteral("\n")
                             + platform::xml::tooLargeReason(platform::xml::MaxPartBytes));
    return {path, file.readAll()};
}

std::vector<StatementLine>
readStatement(StatementKind kind, Direction choice, const StatementFile &file)
{
    return kind == StatementKind::Camt ? readCamt(file.bytes, choice, file.path)
                                       : readFidaVista(file.bytes, choice, file.path);
}

std::vector<StatementLine>
readStatementFile(StatementKind kind,
                  Direction choice,
                  const std::function<QString(const QString &proposed)> &askFile)
{
    return readStatement(kind, choice, chooseStatementFile(askFile));
}

} // namespace payments::statements
