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

    bool operator==(const StatementLine &) const = default;
};

// Which entries a reader takes (the import window's choice, kept in the registry).
enum class Direction {
    Incoming = 0,
    Outgoing = 1,
    Both = 2,
    BothAndFees = 3, // takes nothing: bank fees are not recognised in either format
};

} // namespace payments::statements
