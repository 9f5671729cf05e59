#pragma once

#include "platform/fb/sql.h"

#include <QString>

#include <memory>

namespace fb {
class DataSet;
class Query;
class Transaction;
} // namespace fb

namespace core {

// The office's name and registration number that a new settings row starts with.
QString startupOfficeValue();

// What every window reads of the office settings.
struct OfficeSettings
{
    QString name;             // ORGNOS
    QString regNo;            // REG_NR
    int invoiceDocFormat = 0; // FORMATS_QR2_DOC
    int discountService = 0;  // ISATLAIDE

    // Whether the name or the registration number is still the start-up value: nobody has told
    // the program whose office it is.
    bool startupDetails() const;
};

// The invoice numbering: the prefix and the next number (0 when never set).
struct InvoiceCounter
{
    QString prefix;
    int next = 0;
};

// The office's one settings row, N_ISI: every statement on it runs here, in the transaction
// given. A database error reaches the caller. A missing row reads as NULLs (0, empty text).
class SettingsStore
{
public:
    explicit SettingsStore(fb::Transaction &transaction);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The settings every window reads; a missing row is made first (ISN 10, the office named
    // after the program) and committed retaining.
    OfficeSettings office();

    int blockDays(); // BLOKDIENAS
    void setBlockDays(int days);
    int discountService();    // ISATLAIDE
    QString contractPrefix(); // KL_LIGUMA_NR_PREFIX

    static constexpr int InvoiceCounterWaitSeconds = 30;

    // Reads the counter with a lock held until the transaction ends; a missing row is made
    // first. While another workstation holds it (its invoicing run or invoice save under way)
    // the read is tried again and again, at most waitSeconds, then refused with
    // platform::Error in Latvian. Prepared once per store, as is the write.
    InvoiceCounter lockInvoiceCounter(int waitSeconds = InvoiceCounterWaitSeconds);
    void setInvoiceCounter(int next);

    // The settings window's row: its select and refresh statements, and the update of the
    // columns it writes (PAVNR_COUNTER only when asked).
    static void prepareRow(fb::DataSet &row);
    static fb::Sql rowModifySql(bool withCounter);
    // Those columns but the counter, read with a lock: the check that the row is still stored as
    // it was read.
    static fb::Sql rowCheckSql();
    static const QString &counterColumn();

private:
    fb::Transaction &m_transaction;
    std::unique_ptr<fb::Query> m_lock;
    std::unique_ptr<fb::Query> m_counter;
};

} // namespace core
