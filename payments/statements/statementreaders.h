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

// A statement file as the user chose it, its bytes read whole.
struct StatementFile
{
    QString path;
    QByteArray bytes;
};

// What the import commands do before the reading: the last file (registry value ISOXMLDir) is
// proposed to the file dialog, whose held name is read even after Cancel, written back before
// the file is opened, and read. askFile gets the proposed name and returns the name it holds.
StatementFile chooseStatementFile(const std::function<QString(const QString &proposed)> &askFile);

// The chosen file read in its format.
std::vector<StatementLine>
readStatement(StatementKind kind, Direction choice, const StatementFile &file);

// Both of the above.
std::vector<StatementLine>
readStatementFile(StatementKind kind,
                  Direction choice,
                  const std::function<QString(const QString &proposed)> &askFile);

} // namespace payments::statements
