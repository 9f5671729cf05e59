/*
 * Runs every statement on the N_ISI settings row in the transaction the store was given. The reads
 * open a new query on each call, and office() and lockInvoiceCounter() insert the row first when
 * it is missing. Invoice numbering is a lockInvoiceCounter() followed by setInvoiceCounter() in
 * one transaction; both queries are prepared on first use and reused, and the row lock makes
 * another workstation's locking read conflict until the transaction ends. The static members build
 * the SQL for the settings window's data set from writtenColumns, with PAVNR_COUNTER left out of
 * the check and included in the update only on request.
 */
#include "core/procs/settingsstore.h"

#include "platform/error.h"
#include "platform/fb/database.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

namespace {

// Every column the settings window writes back, as it holds them; BLOKDIENAS belongs to period
// locking.
const QList<fb::Sql> writtenColumns = {"ISN",
                                       "ORGNOS",
                                       "ORGADR",
                                       "REG_NR",
                                       "PVN_KODS",
                                       "BANKNOS",
                                       "BANKKODS",
                                       "BANKKONTS",
                                       "DIREKT_FIO",
                                       "DIREKT_TEL",
                                       "DIREKTAMATS",
                                       "HOST_OUT",
                                       "USER_NAME_MAIL",
                                       "USER_MAIL",
                                       "REKINA_PREFIX",
                                       "KL_LIGUMA_NR_PREFIX",
                                       "PAVNR_COUNTER",
                                       "ISATLAIDE",
                                       "ISUSER_NEW",
                                       "ISUSER_EDIT",
                                       "IEVDAT_NEW",
                                       "IEVDAT_EDIT",
                                       "FORMATS_QR2_DOC"};

// The same key office() gives a new row; the other columns start as NULL.
const fb::Sql insertRow = "INSERT INTO N_ISI (ISN) VALUES (10)";

// One column of the row read as `read` gives it; a missing row gives the type's empty value.
template<typename Read>
auto readColumn(fb::Transaction &tran, const fb::Sql &name, Read read)
{
    // No WHERE: the table is read as holding one row, and eof means there is none.
    fb::Query q(tran, "SELECT " + name + " FROM N_ISI");
    q.open();
    // decltype gives a default of whatever `read` returns: 0 for an int, an empty QString for
    // text.
    return q.eof() ? decltype(read(q.field(0))){} : read(q.field(0));
}

int intColumn(fb::Transaction &tran, const fb::Sql &name)
{
    return readColumn(tran, name, [](const fb::FieldValue &f) { return f.asInt(); });
}

} // namespace

namespace core {

QString startupOfficeValue()
{
    return QStringLiteral("OSTRELM");
}

bool OfficeSettings::startupDetails() const
{
    return name.trimmed() == startupOfficeValue() || regNo.trimmed() == startupOfficeValue();
}

SettingsStore::SettingsStore(fb::Transaction &transaction)
    : m_transaction(transaction)
{}

SettingsStore::~SettingsStore() = default;

OfficeSettings SettingsStore::office()
{
    fb::Query q(m_transaction, "SELECT ISN, ORGNOS, REG_NR, FORMATS_QR2_DOC, ISATLAIDE FROM N_ISI");
    q.open();
    // A missing row reads ISN as 0, which is taken as the sign to create it.
    if (q.field("ISN").asInt() == 0) {
        q.close();
        fb::Query ins(m_transaction,
                      "INSERT INTO N_ISI (ISN, ORGNOS, REG_NR) VALUES (10, :ORGNOS,"
                      " :REG_NR)");
        ins.exec({{"ORGNOS", startupOfficeValue()}, {"REG_NR", startupOfficeValue()}});
        // Commit retaining makes the new row lasting while the shared transaction stays open for
        // the caller and for this store.
        if (m_transaction.active())
            m_transaction.commitRetaining();
        // Opened again to read the row just inserted.
        q.open();
    }
    return OfficeSettings{q.field("ORGNOS").asString(),
                          q.field("REG_NR").asString(),
                          q.field("FORMATS_QR2_DOC").asInt(),
                          q.field("ISATLAIDE").asInt()};
}

int SettingsStore::blockDays()
{
    return intColumn(m_transaction, "BLOKDIENAS");
}

void SettingsStore::setBlockDays(int days)
{
    // No WHERE: the one row is updated, and with no row nothing changes.
    fb::Query q(m_transaction, "UPDATE N_ISI SET BLOKDIENAS=:DIENAS");
    q.exec({{QStringLiteral("DIENAS"), days}});
}

int SettingsStore::discountService()
{
    return intColumn(m_transaction, "ISATLAIDE");
}

QString SettingsStore::contractPrefix()
{
    return readColumn(m_transaction, "KL_LIGUMA_NR_PREFIX", [](const fb::FieldValue &f) {
        return f.asString();
    });
}

InvoiceCounter SettingsStore::lockInvoiceCounter(int waitSeconds)
{
    if (!m_lock)
        m_lock = std::make_unique<fb::Query>(
                m_transaction, fb::Sql("SELECT REKINA_PREFIX, PAVNR_COUNTER FROM N_ISI WITH LOCK"));
    fb::Query &lock = *m_lock;
    // The shared transaction does not wait on a lock, so the wait is ours: each refused try
    // undoes only itself, and the next one reads what the holder committed.
    QElapsedTimer waited;
    waited.start();
    // Lock conflicts are tried again every 50 ms until waitSeconds have passed; any other database
    // error goes to the caller at once. With waitSeconds 0, the first conflict throws.
    for (;;) {
        try {
            lock.open();
            break;
        } catch (const fb::DbError &e) {
            if (!e.lockConflict())
                throw;
            if (waited.elapsed() >= qint64(waitSeconds) * 1000)
                throw platform::Error(
                        QStringLiteral("Rēķinu numurus pašlaik piešķir cita darbstacija. "
                                       "Mēģiniet vēlreiz, kad tā būs beigusi."));
            QThread::msleep(50);
        }
    }
    // With no row there is nothing to lock, so one is inserted and the lock query reopened; its
    // NULL prefix and counter read as an empty text and 0.
    if (lock.eof()) {
        fb::Query(m_transaction, insertRow).exec();
        lock.close();
        lock.open();
    }
    InvoiceCounter counter{lock.field(0).asString(), lock.field(1).asInt()};
    // Only the cursor is closed; the row stays locked until the transaction ends.
    lock.close();
    return counter;
}

void SettingsStore::setInvoiceCounter(int next)
{
    if (!m_counter)
        m_counter = std::make_unique<fb::Query>(
                m_transaction, fb::Sql("UPDATE N_ISI SET PAVNR_COUNTER=:PAVNR_COUNTER"));
    m_counter->setParam(QStringLiteral("PAVNR_COUNTER"), next);
    m_counter->exec();
}

void SettingsStore::prepareRow(fb::DataSet &row)
{
    row.setSelectSql("SELECT * FROM N_ISI");
    row.setRefreshSql("SELECT * FROM N_ISI WHERE ISN=:ISN");
}

fb::Sql SettingsStore::rowModifySql(bool withCounter)
{
    QList<fb::Sql> sets;
    for (const fb::Sql &c : writtenColumns)
        if (withCounter || c.text() != counterColumn())
            sets.append(c + "=:" + c);
    // Each column is set from the parameter of the same name. The WHERE uses OLD_ISN, so a row
    // whose ISN changed is still found by its stored key.
    return "UPDATE N_ISI SET " + fb::Sql::join(sets, ", ") + " WHERE ISN=:OLD_ISN";
}

fb::Sql SettingsStore::rowCheckSql()
{
    // The counter is left out: invoicing moves it all the time, and one typed here is written as
    // the user's choice whatever it was.
    QList<fb::Sql> read;
    for (const fb::Sql &c : writtenColumns)
        if (c.text() != counterColumn())
            read.append(c);
    // WITH LOCK also keeps other writers off the row until the save's transaction ends.
    return "SELECT " + fb::Sql::join(read, ", ") + " FROM N_ISI WHERE ISN=:OLD_ISN WITH LOCK";
}

const QString &SettingsStore::counterColumn()
{
    // One static name, compared against writtenColumns' texts by both SQL builders.
    static const QString name = QStringLiteral("PAVNR_COUNTER");
    return name;
}

} // namespace core
