#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace payments::statements {

// What the bank says of the entry a line was read from: the save knows an entered line by it,
// however a file writes it. Kept as read; nothing is worked out from it while a file is read.
struct BankEntry
{
    bool read = false; // given by a reader; a line typed in has none of the rest
    QString account;   // the statement's own account, by whichever identifier the file gives it
    QDate day;         // the entry's own booking day; invalid where the file carried one over
    bool debit = false;
    // The bank's references of the entry: its own (camt AcctSvcrRef, else NtryRef; FidaVista
    // BankRef) and one more the file gives it (camt NtryRef beside an AcctSvcrRef; FidaVista
    // DocNo). A transaction of a batch is told apart by `part`: its own reference, else "#" and
    // its ordinal.
    QString reference;
    QString other;
    QString part;
    // The references the payer's bank gave the transaction itself (camt TxDtls/Refs: TxId, UETR):
    // the same in a notification and in the statement, whatever references each gives the entry.
    QStringList transaction;
    // Those the payer wrote (EndToEndId, InstrId): payers reuse them ("1", a contract number), so
    // they tell only a notification and a statement of one payer's transfer apart from others.
    QStringList payer;
    // Read from a notification (camt.054) rather than a statement (camt.053, FidaVista).
    bool notification = false;
    // The payer's (payee's) name as the bank wrote it, in full: payers are compared on it.
    QString name;
};

// One payment read from a bank statement, before it is saved. The texts are already cut to the
// widths of the import list's columns.
struct StatementLine
{
    QDate datums;
    QString numurs;  // the bank's reference, its last 10 characters
    QString konts;   // the counterparty's account
    QString klients; // the counterparty's name
    QString pamats;  // the purpose text
    QString regnr;   // the counterparty's registration number
    double summa = 0;
    // The amount as the file wrote it, kept when it is no positive whole number of cents: the line
    // is refused naming it until an amount is typed in its place.
    std::optional<QString> summaText;
    // Why the bank's entry cannot be booked as the file gives it (not booked by the bank yet, a
    // currency the office does not keep, a batch whose transactions do not add up to the entry):
    // no line of it is saved, and nothing typed over the line mends it; the save's message says the
    // bank's file is wrong.
    QString refusal;
    // Refused because the bank has not booked the entry yet (pending, future): not wrong, a later
    // file of the bank brings it booked.
    bool pending = false;
    // Filled by the matcher: candidate client keys and invoice keys, each followed by "|".
    QString isKlientLine;
    QString isRekini;
    BankEntry entry;

    // Lines read alike; their entries are compared on their own.
    bool operator==(const StatementLine &o) const
    {
        return datums == o.datums && numurs == o.numurs && konts == o.konts && klients == o.klients
               && pamats == o.pamats && regnr == o.regnr && summa == o.summa
               && summaText == o.summaText && refusal == o.refusal && pending == o.pending
               && isKlientLine == o.isKlientLine && isRekini == o.isRekini;
    }
};

// Which entries a reader takes (the import window's choice, kept in the registry).
enum class Direction {
    Incoming = 0,
    Outgoing = 1,
    Both = 2,
    BothAndFees = 3, // takes nothing: bank fees are not recognised in either format
};

} // namespace payments::statements
