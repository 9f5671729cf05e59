#pragma once

#include "payments/received/paymentrules.h"
#include "payments/statements/statementwriter.h"

#include "core/procs/audit.h"
#include "platform/fb/database.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace core {
class TMainFormDati;
}

namespace payments::statements {

// The text before the first "|" as a key, 0 when it is none.
int firstKey(const QString &list);

// A part a line was written as: one payment header, its client, what it holds (allocated and
// advance) and the invoices it paid (unknown for a part written before they were kept).
struct Part
{
    int client = 0;
    double amount = 0;
    std::optional<std::vector<int>> invoices;
};

// "client:amount:invoice,invoice|" for each part, in the order written; a part written before
// its invoices were kept reads "client:amount|".
QString partsText(const std::vector<Part> &parts);
std::vector<Part> partsOf(const QString &text);

// A run of consecutive invoices of one client, written as one header. An invoice of no client
// (no key, or one no invoice has) is a run of its own.
struct Run
{
    int client = 0;
    std::vector<int> invoices;
};

// The statements that write a line as payments, prepared once for all the lines of a save.
class LineWriter
{
public:
    explicit LineWriter(core::TMainFormDati &session);

    bool dayOpen(const QDate &date);
    std::vector<Run> runs(const QString &invoices);
    // Writes each run as a header, numbered by `ordinals` among the `parts` the line is written
    // as; only the last keeps the rest. What each header holds, in order.
    std::vector<Part> writeRuns(const StatementPayment &line,
                                const std::vector<Run> &runs,
                                const std::vector<int> &ordinals,
                                int parts);

private:
    void closeHeader(int header, double allocated, double rest);

    core::TMainFormDati &m_session;
    fb::Transaction &m_tran;
    PaymentRules m_rules;
    core::OperationLog m_log;
    fb::Query m_client;
    fb::Query m_addHeader;
    fb::Query m_headerSums;
    QHash<QDate, bool> m_openDays; // a statement spans a few days
};

} // namespace payments::statements
