/*
 * Implements the row builders. Each one binds every field of its struct to a named parameter of a
 * single INSERT ... RETURNING ISN and answers that key through the shared insert helper. The
 * transaction is left open for the caller to commit or roll back. Days are bound as timestamps at
 * midnight.
 */
#include "tests/support/officerows.h"

#include "platform/fb/database.h"

#include <QDateTime>

namespace testsupport {

namespace {

// Reads the key from field 0, the only column that RETURNING ISN gives.
int insert(fb::Transaction &tran, const fb::Sql &sql, const QVariantMap &params)
{
    fb::Query q(tran, sql);
    q.exec(params);
    return q.field(0).asInt();
}

// Builds a QDateTime at 00:00 local time, so a day of 2024-02-05 goes in as 2024-02-05 00:00:00.
QDateTime midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

} // namespace

// agent, bank and group default to 1 in NewClient, so a client built with only a name points at
// the placeholder rows. The QVariant fields left empty are bound as NULL.
int addClient(fb::Transaction &tran, const NewClient &client)
{
    return insert(tran,
                  fb::Sql("INSERT INTO N_KLIENTS (GNOS, VALODA, IDKODS, REGNR, "
                          "KONSIGN_DIENAS, ISAGENTS, ISBANKA, ISKLGRUPA) VALUES (:G, :V, "
                          ":K, :R, :D, :A, :B, :L) RETURNING ISN"),
                  {{QStringLiteral("G"), client.name},
                   {QStringLiteral("V"), client.language},
                   {QStringLiteral("K"), client.code},
                   {QStringLiteral("R"), client.regNr},
                   {QStringLiteral("D"), client.paymentDays},
                   {QStringLiteral("A"), client.agent},
                   {QStringLiteral("B"), client.bank},
                   {QStringLiteral("L"), client.group}});
}

// :H is bound once and fills both ILGUMS and ILGUMS_REKINA, so the hours and the billed hours of
// an entry made here are always equal. An unset isn is a null QVariant. The int keys default to 0,
// not NULL.
int addEntry(fb::Transaction &tran, const NewEntry &entry)
{
    return insert(tran,
                  fb::Sql("INSERT INTO O_ZURNALS (ISN, ISKLIENTS, ISLIETA, ISLIGUMS, "
                          "ISAGENTS, ISPRECE, DATUMS, TXT_REKINA, ILGUMS, ILGUMS_REKINA, "
                          "CENA, NODOKLIS, ATLAIDE, NEIEKLAUT_REKINA, REKINS_IZRAKSTITS) "
                          "VALUES (:ISN, :K, :L, :G, :A, :P, :D, :T, :H, :H, :C, :V, :S, "
                          ":N, :R) RETURNING ISN"),
                  {{QStringLiteral("ISN"), entry.isn},
                   {QStringLiteral("K"), entry.client},
                   {QStringLiteral("L"), entry.caseKey},
                   {QStringLiteral("G"), entry.contract},
                   {QStringLiteral("A"), entry.agent},
                   {QStringLiteral("P"), entry.service},
                   {QStringLiteral("D"), midnight(entry.day)},
                   {QStringLiteral("T"), entry.text},
                   {QStringLiteral("H"), entry.hours},
                   {QStringLiteral("C"), entry.price},
                   {QStringLiteral("V"), entry.vat},
                   {QStringLiteral("S"), entry.discount},
                   {QStringLiteral("N"), entry.excluded},
                   {QStringLiteral("R"), entry.invoiced}});
}

// contract and caseKey are QVariant and can go in as NULL, whereas client is an int that defaults
// to 0.
int addInvoice(fb::Transaction &tran, const NewInvoice &invoice)
{
    return insert(tran,
                  fb::Sql("INSERT INTO O_PAVOUT_HD (ISKLIENTS, ISLIGUMS, ISLIETA, DATUMS, "
                          "NUMURS, APMAKS_SUM, ATLAIDE) VALUES (:K, :G, :L, :D, :N, :P, "
                          ":A) RETURNING ISN"),
                  {{QStringLiteral("K"), invoice.client},
                   {QStringLiteral("G"), invoice.contract},
                   {QStringLiteral("L"), invoice.caseKey},
                   {QStringLiteral("D"), midnight(invoice.day)},
                   {QStringLiteral("N"), invoice.number},
                   {QStringLiteral("P"), invoice.paid},
                   {QStringLiteral("A"), invoice.discount}});
}

} // namespace testsupport
