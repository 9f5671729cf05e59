/*
 * Provides InvoiceData, a test helper that writes the data invoice tests need into the session's
 * CORVANTIS_DB_TRAN. Its constructor inserts the default rows, one agent, one service group, a
 * service and an expense, and the invoice-number settings row, then commits. All later inserts go
 * through insert or exec. Of the adders, only addClient and addEntry commit themselves; callers
 * commit after the rest. Entry carries defaults so a test sets only what it cares about, and an
 * unset service falls back to the constructor's service.
 */
#pragma once

#include "core/procs/defaultrows.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"
#include "tests/support/officerows.h"

#include <QDate>
#include <QDateTime>
#include <QVariantMap>

// Clients, cases, services and journal entries for the invoice tests, written in a session's
// shared transaction and committed.
struct InvoiceData
{
    explicit InvoiceData(core::TMainFormDati &s)
        : session(s)
    {
        // Starts the transaction first, because the queries below run in it.
        tran().startIfNeeded();
        core::EnsureDefaultRows(session);
        agent = insert("INSERT INTO N_AGENTS (UZVARDS, VARDS) VALUES ('Ozols', 'Pēteris') "
                       "RETURNING ISN");
        group = insert("INSERT INTO N_PRGRUPA (GNOS) VALUES ('Konsultācijas') RETURNING ISN");
        // Kind 0 at price 80 and 21% VAT is the ordinary service. Kind 1 at 15.5 is the expense
        // that invoice tests count separately.
        service = addService("Konsultācija", 0, 80, 21);
        expense = addService("Valsts nodeva", 1, 15.5, 21);
        // UPDATE OR INSERT ... MATCHING (ISN) keeps a single row 10 even when it already exists,
        // so each fixture starts with prefix 'RK' and counter 57.
        exec("UPDATE OR INSERT INTO N_ISI (ISN, REKINA_PREFIX, PAVNR_COUNTER) VALUES (10, 'RK', "
             "57) "
             "MATCHING (ISN)");
        tran().commitRetaining();
    }

    fb::Transaction &tran() { return session.CORVANTIS_DB_TRAN; }
    // Expects a statement with RETURNING; field 0 holds the returned value, usually the new ISN.
    int insert(const fb::Sql &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.exec(params);
        return q.field(0).asInt();
    }
    void exec(const fb::Sql &sql, const QVariantMap &params = {})
    {
        fb::Query q(tran(), sql);
        q.exec(params);
    }
    // Unlike insert and exec, this starts the transaction if needed, so it can be called after a
    // commit. It binds the parameters and returns the first column of the first row.
    QVariant scalar(const fb::Sql &sql, const QVariantMap &params = {})
    {
        tran().startIfNeeded();
        fb::Query q(tran(), sql);
        q.setParams(params);
        return q.scalar();
    }

    int addService(const QString &name, int kind, double price, double vat)
    {
        return insert("INSERT INTO N_PRECE (ISPRGRUPA, GNOS, TIPS, PARDCENA1, NODOKLIS) VALUES "
                      "(:G, :N, :T, :P, :V) RETURNING ISN",
                      {{"G", group}, {"N", name}, {"T", kind}, {"P", price}, {"V", vat}});
    }
    // Language is fixed to "LV". paymentDays stays null unless given. Commits at once, unlike the
    // case and contract adders.
    int addClient(const QString &name, const QVariant &paymentDays = {})
    {
        const int c = testsupport::addClient(
                tran(),
                {.name = name, .language = QStringLiteral("LV"), .paymentDays = paymentDays});
        tran().commitRetaining();
        return c;
    }
    int addCase(int client, const QString &name)
    {
        return insert("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES (:K, :A, :N) "
                      "RETURNING ISN",
                      {{"K", client}, {"A", agent}, {"N", name}});
    }
    int addContract(int client, const QString &number, double fixedFee = 0)
    {
        // Every contract is dated 2024-01-01 and named 'L'. Tests that need other names update
        // GNOS afterwards.
        return insert("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS, FIX_SUMMA) VALUES "
                      "(:K, '2024-01-01', 'L', :N, :F) RETURNING ISN",
                      {{"K", client}, {"N", number}, {"F", fixedFee}});
    }

    // Every invoice is dated 2024-04-30 and numbered RK57, whatever the counter row says.
    int addInvoice(int client, int contract, int caseKey)
    {
        return testsupport::addInvoice(tran(),
                                       {.client = client,
                                        .contract = contract,
                                        .caseKey = caseKey,
                                        .day = {2024, 4, 30},
                                        .number = QStringLiteral("RK57")});
    }
    void addInvoiceLine(int invoice,
                        int service,
                        double price,
                        double quantity,
                        double discount,
                        const QString &text)
    {
        // VAT is fixed at 21 and the service date at 2024-04-10. discount is stored as given, and
        // the tests pass negative percentages.
        exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS, "
             "KOMENTARS, PAKALP_DAT) VALUES (:H, :P, :C, :D, :A, 21, :T, '2024-04-10')",
             {{"H", invoice},
              {"P", service},
              {"C", price},
              {"D", quantity},
              {"A", discount},
              {"T", text}});
    }
    // A payment of `amount` left over entirely as the client's advance.
    void addAdvance(int client, double amount)
    {
        // Payment kind 1 is always used. SUMMA and PARPALIKUMS share :S, so the whole payment is
        // left over.
        exec("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, "
             "PARPALIKUMS) VALUES (:K, 1, '2024-03-01', 'A1', :S, :S)",
             {{"K", client}, {"S", amount}});
    }

    struct Entry
    {
        // A service of 0 means the constructor's service (see addEntry).
        int client = 0, caseKey = 0, contract = 0, service = 0;
        // Default day, hours, price and VAT: one hour at 80 with 21% on 2024-04-10.
        QDate day{2024, 4, 10};
        double hours = 1, price = 80, vat = 21, discount = 0;
        QString text = QStringLiteral("Darbs");
        // "F" marks an entry neither excluded nor invoiced; the tests pass "T" to set either.
        QString excluded = QStringLiteral("F"), invoiced = QStringLiteral("F");
    };
    int addEntry(const Entry &e)
    {
        // The fixture's agent is always used as the entry's agent.
        const int isn = testsupport::addEntry(tran(),
                                              {.client = e.client,
                                               .caseKey = e.caseKey,
                                               .contract = e.contract,
                                               .agent = agent,
                                               .service = e.service ? e.service : service,
                                               .day = e.day,
                                               .text = e.text,
                                               .hours = e.hours,
                                               .price = e.price,
                                               .vat = e.vat,
                                               .discount = e.discount,
                                               .excluded = e.excluded,
                                               .invoiced = e.invoiced});
        // Committed so windows and InvoiceMaker, which read through the session, see the entry.
        tran().commitRetaining();
        return isn;
    }

    core::TMainFormDati &session;
    // Keys filled by the constructor; service and expense are what tests pass to addInvoiceLine.
    int agent = 0, group = 0, service = 0, expense = 0;
};
