#pragma once

#include "core/procs/boundsql.h"
#include "core/procs/lookupitems.h"
#include "payments/statements/importline.h"
#include "platform/fb/database.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace payments::statements {

// " AND ( ISN=:KANDIDATS1 OR  ISN=:KANDIDATS2 ) " with the keys bound: the client list limited to
// a line's candidates.
core::BoundSql CandidateCondition(const QList<int> &candidates);

// The clients a statement line may belong to, by name: the candidates, or with `all` every client
// but the placeholder.
core::LookupItems pickClientItems(fb::Transaction &tran, const QList<int> &candidates, bool all);

// An open invoice of the pick list.
struct PickInvoice
{
    int isn = 0;
    QString numurs;
    QDate datums;
    double kopsumma = 0;
};
// The client's invoices with more than 0.005 open, newest first.
QList<PickInvoice> pickOpenInvoices(fb::Transaction &tran, int client);

// A statement line entered before, as the database keeps it (O_IZRAKSTA_RINDAS).
struct StoredLine
{
    QString key;
    QDate day;
    bool described = false; // its bank entry was kept (not so for lines typed in, nor for those
                            // entered before entries were kept: those are known by key only)
    bool debit = false;
    qint64 cents = 0;
    QString account;      // the statement's own
    QString counterparty; // the payer's or payee's
    QString name;         // the payer's or payee's, as stored; none before names were kept
    // The bank's name as names are compared and as names alike are (nameKey, nameLikeness);
    // none for a line entered before they were kept, whose stored name is all there is.
    QString nameKey, nameLike;
    QStringList references;      // the bank's; before the message was kept, the payer's too
    QStringList payerReferences; // those the payer wrote
    // Whether it came in a notification (camt.054) or a statement; unknown for a line entered
    // before that was kept.
    std::optional<bool> notification;
    std::vector<Part> parts; // as written; none known for a line entered before parts were kept
    int version = 0;
    bool purged = false; // a purge has deleted payments of it: entered whole whatever is left
    // The key of the line of another file found to be this one and left out: the only line it
    // pairs with from then on (none: any).
    QString partner;
};

// A payment written from an entered line: its line's key, which of the line's parts it is (0:
// none kept), how many parts the line was written as, and its client and what it holds now.
struct LinePayment
{
    QString line;
    int ordinal = 0;
    int parts = 0;
    Part part;
};

// A payment written before lines were recorded: its number, day and what it holds.
struct UnrecordedPayment
{
    QString number;
    QDate day;
    double total = 0;
};

// What the lines entered on the days from `first` to `last` are, and their payments, wherever
// those are now; the payments on those days that carry no line, in the order written.
std::vector<StoredLine> storedLines(fb::Transaction &tran, const QDate &first, const QDate &last);
std::vector<LinePayment> linePayments(fb::Transaction &tran, const QDate &first, const QDate &last);
std::vector<UnrecordedPayment>
unrecordedPayments(fb::Transaction &tran, const QDate &first, const QDate &last);

// The names of clients, each read once.
class ClientNames
{
public:
    explicit ClientNames(fb::Transaction &tran);
    QString of(int client);

private:
    fb::Query m_name;
    QHash<int, QString> m_names;
};

// A client's own account and its extra accounts, as read.
struct ClientAccounts
{
    QString own;
    QVariant extra; // NULL as read, so that it is written over only as it was
};

// The save's statements on the entered lines and on the clients' accounts, prepared once for all
// the lines of a save.
class LineStore
{
public:
    explicit LineStore(fb::Transaction &tran);

    // The line's row under `key`, with what the bank says of it. A key another line has fails as
    // a duplicate.
    void claim(const QString &key, const StatementLine &line);
    // The parts the line was written as.
    void keepParts(const QString &key, const std::vector<Part> &parts);
    // The row taken for completing, when it is still at `version`.
    bool reclaim(const QString &key, int version);
    // Whether a committed row has the key.
    bool entered(const QString &key);
    // The row of `key` takes `partner` as the line of another file it was found to be, unless it
    // has one already, and keeps that line's bank references beside its own (`references`, its
    // own first), so that any later file of the transfer is known by them.
    void keepPartner(const QString &key, const QString &partner, const QStringList &references);

    // None for no client of that key.
    std::optional<ClientAccounts> accounts(int client);
    // The extra accounts written, only over those it read; false when another workstation has
    // changed them since.
    bool writeExtraAccounts(int client, const QString &extra, const QVariant &read);

private:
    fb::Query m_claim;
    fb::Query m_parts;
    fb::Query m_reclaim;
    fb::Query m_entered;
    fb::Query m_partner;
    fb::Query m_client;
    fb::Query m_learn;
};

// The statements that write a line's payments, prepared once.
class HeaderStore
{
public:
    explicit HeaderStore(fb::Transaction &tran);

    // The invoice's client, 0 for no invoice of that key.
    int invoiceClient(int invoice);
    // A payment header of the line holding `amount` for now; its key.
    int addHeader(const StatementPayment &line, int client, double amount, int parts, int ordinal);
    void setSums(int header, double allocated, double rest);

private:
    fb::Query m_client;
    fb::Query m_addHeader;
    fb::Query m_headerSums;
};

} // namespace payments::statements
