#pragma once

#include "payments/received/paymentrules.h"
#include "payments/statements/importline.h"
#include "payments/statements/statementstore.h"

#include "core/procs/audit.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <vector>

namespace core {
class TMainFormDati;
}

namespace payments::statements {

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
    core::TMainFormDati &m_session;
    PaymentRules m_rules;
    core::OperationLog m_log;
    HeaderStore m_store;
    QHash<QDate, bool> m_openDays; // a statement spans a few days
};

} // namespace payments::statements
