#pragma once

#include "payments/statements/statementline.h"
#include "payments/statements/statementstore.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace core {
class TMainFormDati;
}

namespace payments::statements {

// What the invoice pick dialog is shown with when a line's client or invoices are unclear.
struct PickRequest
{
    QList<int> candidates;             // the line's candidate clients (the dialog's own filter)
    int client = 0;                    // the first candidate above key 1 by name, shown first
    std::vector<PickInvoice> invoices; // that client's open invoices, newest first
    QString pamats;
    double summa = 0;
};

// The dialog's state once closed, however it was closed.
struct PickAnswer
{
    int client = 0;         // the client shown at the end, 0 when none
    QString chosenInvoices; // invoice keys each followed by "|"; empty unless OK was pressed
};

using PickInvoices = std::function<PickAnswer(const PickRequest &)>;

// Finds each statement line's clients (by account, registration number, VAT code, name) and
// the invoices it pays (by the numbers in its purpose, else by its amount). Clients and invoices
// are read once when it is made, so that a statement of thousands of lines runs no query per
// line; the look-ups keep the database's comparison rules ("=" ignores trailing blanks,
// CONTAINING ignores case).
class StatementMatcher
{
public:
    explicit StatementMatcher(core::TMainFormDati &session);

    // Fills isKlientLine and isRekini of every line. skipAccounts: the client is not looked
    // for by account. pick is asked only when a line is unclear and its first candidate has
    // open invoices.
    void
    match(std::vector<StatementLine> &lines, bool skipAccounts, const PickInvoices &pick) const;

private:
    struct Client
    {
        int isn = 0;
        std::optional<QString> bankasKonts, papildkonti, gnos;
        QString foldedKonts, foldedPapild; // for CONTAINING
    };
    struct Invoice
    {
        int isn = 0;
        int klients = 0;
        bool hasKlients = false;
        QString numurs;
        QDate datums;
        std::optional<double> kopsumma;
        double apmaksSum = 0;
    };
    using Index = QHash<QString, QList<int>>; // key without trailing blanks -> clients by key

    QList<int> findClients(const StatementLine &line, bool skipAccounts) const;
    QList<int> byAccount(const QString &konts) const;
    QList<int> byEstonianAccount(const QString &konts) const;
    static QList<int> lookup(const Index &index, const QString &value);
    bool isOpen(const Invoice &invoice) const;
    // The invoices the purpose names; a number the candidates' invoices hold more than once
    // names none of them and sets `unclear`.
    QString
    invoicesByNumber(const QString &pamats, const QList<int> &candidates, bool &unclear) const;
    QString invoiceByAmount(double summa, const QList<int> &candidates) const;
    int firstByName(const QList<int> &candidates) const;
    std::vector<PickInvoice> openInvoices(int client) const;

    std::vector<Client> m_clients; // by key
    QHash<int, int> m_clientAt;    // key -> position in m_clients
    Index m_byBankasKonts, m_byRegnr, m_byPvnkods, m_byGnos;
    std::vector<int> m_withPapild, m_estonian; // positions of clients the scans look at
    // Every client's folded PAPILDKONTI one after another, each ended by a character no
    // account holds, so one fast substring search serves all of them.
    QString m_papildText;
    std::vector<qsizetype> m_papildEnds; // end of each m_withPapild entry in m_papildText
    bool m_papildJoined = true;
    // Every position of m_papildText by the four characters starting there, sorted: an account
    // is looked for only where its first four characters stand, not in the whole text.
    std::vector<std::pair<quint64, qsizetype>> m_papildGrams;
    std::vector<Invoice> m_invoices; // by key
    // The first position of each number (without trailing blanks), the next ones chained in
    // key order: one entry per number rather than a list each.
    QHash<QString, int> m_invoicesByNumber;
    std::vector<int> m_sameNumberNext; // the next position with the same number, -1 at the end
    QHash<int, QList<int>> m_invoicesByClient;
};

// Makes the matcher on a thread of its own, so that the statement can be read meanwhile. Until
// the result is taken nothing else may use the session's connection; a result left untaken is
// waited for when the future goes.
std::future<StatementMatcher> loadStatementMatcher(core::TMainFormDati &session);

} // namespace payments::statements
