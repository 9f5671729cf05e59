/*
 * Test fixture for received-payment rules, built on OfficeFixture. Its constructor commits two
 * clients, a service in a group and two payment types. addInvoice creates committed invoices and
 * records each one's starting paid amount in initialPaid. The reader helpers fetch invoice and
 * payment-header columns through the same tran(). brokenInvariants compares the stored totals
 * against initialPaid plus the O_APMAKS_DT allocations, so an invoice added without addInvoice
 * counts as starting from 0. Every writing helper ends with commitRetaining, so its rows are
 * committed before the code under test runs.
 */
#pragma once

#include "tests/support/officefixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/tempregistry.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <cmath>

// Two clients, two payment types ("Banka" first by name), one service for invoice lines.
struct PaymentsFixture : OfficeFixture
{
    PaymentsFixture()
    {
        session.CurrentUserRights = QStringLiteral("10_TTTT");
        client = addClient(QStringLiteral("Ozols SIA"));
        other = addClient(QStringLiteral("Bērzs AS"));
        const int group = addServiceGroup(QStringLiteral("Darbi"));
        service = addService(group, QStringLiteral("Konsultācija"), 0, 1);
        cash = insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Kase') RETURNING ISN");
        bank = insert("INSERT INTO N_APMVEIDS (GNOS) VALUES ('Banka') RETURNING ISN");
        tran().commitRetaining();
    }

    static QDateTime at(const QString &day)
    {
        // Parses "dd.MM.yyyy" to midnight: "05.03.2024" gives 5 March 2024 00:00. A string in
        // another format yields an invalid date.
        return QDateTime(QDate::fromString(day, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
    }

    // An invoice of `total` (one line) of which `paid` is paid; an invalid `paid` leaves it empty.
    int addInvoice(int ofClient,
                   const QString &day,
                   const QString &number,
                   double total,
                   const QVariant &paid = 0.0)
    {
        const int hd = testsupport::addInvoice(
                tran(),
                {.client = ofClient, .day = at(day).date(), .number = number, .paid = paid});
        // A total of 0 writes no line, so the invoice stays without lines.
        if (total != 0)
            exec(fb::Sql("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, "
                         "NODOKLIS) VALUES (:H, :S, :C, 1, 0)"),
                 {{"H", hd}, {"S", service}, {"C", total}});
        tran().commitRetaining();
        // An invalid paid converts to 0.0 here, so an invoice left empty counts as starting from 0
        // paid.
        initialPaid.insert(hd, paid.toDouble());
        return hd;
    }

    struct Invoice
    {
        QVariant paid;
        QVariant number;
        QVariant date;
        int type = 0;
    };
    Invoice invoice(int isn)
    {
        fb::Query q(tran(),
                    fb::Sql("SELECT APMAKS_SUM, APMAKS_NR, APMAKS_DAT, ISAPMAKSVEIDS FROM "
                            "O_PAVOUT_HD WHERE ISN=:ISN"));
        q.setParam(QStringLiteral("ISN"), isn);
        q.open();
        // Paid, number and date stay QVariant so a NULL column can be told apart from 0 or an
        // empty value. Only the payment type is read as an int.
        return {q.field(0).value(), q.field(1).value(), q.field(2).value(), q.field(3).asInt()};
    }
    double paid(int isn) { return invoice(isn).paid.toDouble(); }

    struct Header
    {
        double summa = 0;
        double remainder = 0;
        int client = 0;
    };
    Header header(int isn)
    {
        fb::Query q(tran(),
                    fb::Sql("SELECT SUMMA, PARPALIKUMS, ISKLIENTS FROM O_APMAKS_HD WHERE "
                            "ISN=:ISN"));
        q.setParam(QStringLiteral("ISN"), isn);
        q.open();
        return {q.field(0).asDouble(), q.field(1).asDouble(), q.field(2).asInt()};
    }
    double allocated(int invoiceIsn, int headerIsn)
    {
        // COALESCE makes the result 0 when the invoice has no allocation from that header.
        return scalar(fb::Sql("SELECT COALESCE(SUM(SUMMA), 0) FROM O_APMAKS_DT WHERE "
                              "ISPAVOUTHD=:I AND ISAPMAKSHD=:H"),
                      {{"I", invoiceIsn}, {"H", headerIsn}})
                .toDouble();
    }
    // Every invoice's paid amount is what it started with plus the sum of its allocations, every
    // payment's SUMMA the sum of its own; empty when that holds.
    QString brokenInvariants()
    {
        QString out;
        fb::Query inv(tran(),
                      fb::Sql("SELECT H.ISN, COALESCE(H.APMAKS_SUM, 0), (SELECT "
                              "COALESCE(SUM(D.SUMMA), 0) FROM O_APMAKS_DT D WHERE "
                              "D.ISPAVOUTHD=H.ISN) FROM O_PAVOUT_HD H"));
        // Example: an invoice added with paid 20 and given allocations totalling 30 must show
        // APMAKS_SUM 50. Any difference above 1e-9 names the invoice in the result.
        for (const fb::Query &r : inv.rows())
            if (std::fabs(r.field(1).asDouble() - initialPaid.value(r.field(0).asInt())
                          - r.field(2).asDouble())
                > 1e-9)
                out += QStringLiteral("invoice %1 ").arg(r.field(0).asInt());
        fb::Query hd(tran(),
                     fb::Sql("SELECT H.ISN, COALESCE(H.SUMMA, 0), (SELECT "
                             "COALESCE(SUM(D.SUMMA), 0) FROM O_APMAKS_DT D WHERE "
                             "D.ISAPMAKSHD=H.ISN) FROM O_APMAKS_HD H"));
        // The header's SUMMA must equal the sum of its own O_APMAKS_DT rows. A NULL SUMMA counts
        // as 0.
        for (const fb::Query &r : hd.rows())
            if (std::fabs(r.field(1).asDouble() - r.field(2).asDouble()) > 1e-9)
                out += QStringLiteral("payment %1 ").arg(r.field(0).asInt());
        return out;
    }
    // The audit records as "action|number|note".
    QStringList auditNotes()
    {
        QStringList out;
        fb::Query q(tran(), fb::Sql("SELECT TAUSTINS, NUMURS, PIEZIMES FROM O_OPERACIJAS"));
        for (const fb::Query &r : q.rows())
            out << r.field(0).asString() + QLatin1Char('|') + r.field(1).asString()
                            + QLatin1Char('|') + r.field(2).asString();
        return out;
    }
    void lockDay(const QString &day)
    {
        // Writes an O_DIENAS row with FLAG 'T' for that day at midnight. The row is committed so
        // the rules under test see it.
        exec(fb::Sql("INSERT INTO O_DIENAS (DATUMS, FLAG) VALUES (:D, 'T')"), {{"D", at(day)}});
        tran().commitRetaining();
    }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    int client = 0, other = 0, service = 0, cash = 0, bank = 0;
    // Keyed by invoice ISN. The value is the paid amount given to addInvoice.
    QHash<int, double> initialPaid;
};
