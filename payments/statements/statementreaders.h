#pragma once

#include "payments/statements/statementline.h"
#include "platform/error.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace payments::statements {

// A statement file that cannot be read: its message says which file and why. Nothing of a
// refused file is kept, so half a statement never reaches the matcher.
class StatementError : public platform::Error
{
public:
    using platform::Error::Error;
};

// ISO 20022 bank-to-customer statement or notification (camt.053, camt.054, any version):
// one line per transaction of an entry of the chosen direction that names a counterparty. A
// transaction of a batch has its own amount (TxDtls/Amt, else AmtDtls/TxAmt/Amt); an entry of one
// transaction has the entry's amount.
std::vector<StatementLine> readCamt(const QByteArray &bytes, Direction choice, const QString &path);

// The Latvian banks' FidaVista statement: one line per transaction of the chosen direction.
std::vector<StatementLine>
readFidaVista(const QByteArray &bytes, Direction choice, const QString &path);

enum class StatementKind { Camt, FidaVista };

// What the import commands do before the matching: the last file (registry value ISOXMLDir) is
// proposed to the file dialog, whose held name is read even after Cancel, written back before
// the file is opened, and read. askFile gets the proposed name and returns the name it holds.
std::vector<StatementLine>
readStatementFile(StatementKind kind,
                  Direction choice,
                  const std::function<QString(const QString &proposed)> &askFile);

} // namespace payments::statements
