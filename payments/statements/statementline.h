#pragma once

#include <QDate>
#include <QString>

namespace payments::statements {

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
    // Filled by the matcher: candidate client keys and invoice keys, each followed by "|".
    QString isKlientLine;
    QString isRekini;
    // What tells the line apart from every other (see LineIdentities), given by the reader;
    // empty for a line no reader gave.
    QString identity;

    // Lines read alike; their identities are compared on their own.
    bool operator==(const StatementLine &o) const
    {
        return datums == o.datums && numurs == o.numurs && konts == o.konts && klients == o.klients
               && pamats == o.pamats && regnr == o.regnr && summa == o.summa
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
