#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace fb {
class Transaction;
}

// The office's clients, journal entries and invoices as the tests write them: one insert each,
// every value bound, the new key returned, nothing committed. A value left unset is written as
// NULL, which is what leaving the column out gives (none of these columns has a default).
namespace testsupport {

struct NewClient
{
    QString name{};         // GNOS
    QVariant language{};    // VALODA
    QVariant code{};        // IDKODS
    QVariant regNr{};       // REGNR
    QVariant paymentDays{}; // KONSIGN_DIENAS
    int agent = 1;          // the placeholder employee, bank and group
    int bank = 1;
    int group = 1;
};
int addClient(fb::Transaction &tran, const NewClient &client);

struct NewEntry
{
    QVariant isn{}; // unset: the generator's
    int client = 0, caseKey = 0, contract = 0, agent = 0, service = 0;
    QDate day{};
    QVariant text{};     // TXT_REKINA
    QVariant hours{};    // ILGUMS and ILGUMS_REKINA
    QVariant price{};    // CENA
    QVariant vat{};      // NODOKLIS
    QVariant discount{}; // ATLAIDE
    QVariant excluded{}; // NEIEKLAUT_REKINA
    QVariant invoiced{}; // REKINS_IZRAKSTITS
};
int addEntry(fb::Transaction &tran, const NewEntry &entry);

struct NewInvoice
{
    int client = 0;
    QVariant contract{}; // ISLIGUMS
    QVariant caseKey{};  // ISLIETA
    QDate day{};
    QString number{};
    QVariant paid{};     // APMAKS_SUM
    QVariant discount{}; // ATLAIDE
};
int addInvoice(fb::Transaction &tran, const NewInvoice &invoice);

} // namespace testsupport
