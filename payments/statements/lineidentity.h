#pragma once

#include "payments/statements/statementline.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace payments::statements {

// What tells a line apart from every other line the bank gave. A line of an entry the bank gave
// a reference of its own: the statement's own account, that reference, the transaction's place in
// a batch, the entry's day, the direction and the amount; no format name, so that the same entry
// in a camt.054 and a camt.053 of the same account is one line. A line without such a reference,
// or one typed in: the whole line as it stands.
QString lineIdentity(const StatementLine &line);

// The key an entered line is kept under (O_IZRAKSTA_RINDAS.ATSLEGA, and IZRAKSTA_RINDA of each of
// its payments): a 64-character digest of its identity and of its place among the lines alike in
// all of it, the first being 1.
QString lineKey(const QString &identity, int place);

// The keys of a file's lines, each at its place among the lines alike before it.
std::vector<QString> lineKeys(const std::vector<StatementLine> &lines);

// The bank's references a line carries, each as the file gives it (a batch's transaction: each
// with its part), whichever field carried it; then those its bank gave its transaction (not the
// payer's own, BankEntry::payer).
QStringList bankReferences(const BankEntry &entry);

// An account as it is compared: without blanks, in capitals.
QString accountKey(const QString &account);

// A payer's name as an entered line keeps it (O_IZRAKSTA_RINDAS.MAKSATAJS): in letters the code
// page holds, so that two names the code page cannot hold stay two, within the column's width.
QString payerName(const QString &name);

// The payer's name as the bank wrote it, in full; as the list shows it for a line without one.
QString bankName(const StatementLine &line);

// A payer's name as it is compared, in full: banks write one name in capitals or not, with one
// blank or two, with its diacritics or without. A digest, so that the database keeps it whatever
// letters the name is in; empty for no name.
QString nameKey(const QString &name);

// What names alike compare by: their words, whatever their order, quotes, punctuation, case and
// diacritics ("SIA «Ozols»" and "OZOLS SIA." are alike). A digest as nameKey's.
QString nameLikeness(const QString &name);

} // namespace payments::statements
