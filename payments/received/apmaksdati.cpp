/*
 * Holds the payments window's data sets, all on the session transaction: the payment headers, the
 * allocations of the current header and the open invoices of one client. It also holds the client
 * and payment-type look-up lists. openAllocations must follow any move of O_APMAKS_HD, since it
 * reads the current header's ISN. The static and member install helpers add display-formatted
 * calculated columns to a grid model.
 */
#include "payments/received/apmaksdati.h"

#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "payments/received/paymentrules.h"
#include "payments/received/paymentstore.h"
#include "platform/fb/datasetmodel.h"
#include "reference/clients/clientbox.h"

To_apmaksDati::To_apmaksDati(core::TMainFormDati &session, QObject *parent)
    : QObject(parent)
    , O_APMAKS_HD(session.CORVANTIS_DB_TRAN)
    , O_APMAKS_DT(session.CORVANTIS_DB_TRAN)
    , qParads(session.CORVANTIS_DB_TRAN)
    , m_session(session)
{
    // Allocations are bound to their payment header through the ISN parameter, set in
    // openAllocations.
    O_APMAKS_DT.setSelectSql("SELECT * FROM O_APMAKS_DT WHERE ISAPMAKSHD=:ISN");
}

void To_apmaksDati::LoadOpenInvoices(int client, const QString &order)
{
    // The data set is closed before its select changes; the order text goes into the SQL built by
    // openInvoicesSql.
    qParads.close();
    qParads.setSelectSql(payments::openInvoicesSql(order));
    qParads.setParam(QStringLiteral("ISKLIENTS"), client);
    qParads.open();
}

void To_apmaksDati::openAllocations()
{
    O_APMAKS_DT.close();
    // The ISN parameter is the current header's ISN only when the header list is open, non-empty,
    // on a row and in Browse state. Otherwise, for example while a row is being edited or
    // inserted, the parameter is 0.
    const bool has = O_APMAKS_HD.isOpen() && !O_APMAKS_HD.isEmpty() && O_APMAKS_HD.recNo() >= 0
                     && O_APMAKS_HD.state() == fb::DataSet::State::Browse;
    O_APMAKS_DT.setParam(QStringLiteral("ISN"),
                         has ? O_APMAKS_HD.field(QStringLiteral("ISN")).asInt() : 0);
    O_APMAKS_DT.open();
}

void To_apmaksDati::ReloadClientLookup()
{
    N_KLIENTS = reference::clientBoxItems(m_session);
}

void To_apmaksDati::ReloadTypeLookup()
{
    N_APMVEIDS = payments::paymentTypeItems(m_session.CORVANTIS_DB_TRAN);
}

double To_apmaksDati::ParadSum(int row) const
{
    const int total = qParads.fieldIndex(QStringLiteral("KOPSUMMA"));
    const int paid = qParads.fieldIndex(QStringLiteral("APMAKS_SUM"));
    // A missing field or a row outside the list gives 0 rather than reading past the data.
    if (total < 0 || paid < 0 || row < 0 || row >= qParads.recordCount())
        return 0;
    return payments::ParadSum(qParads.value(row, total), qParads.value(row, paid));
}

void To_apmaksDati::installMoneyColumns(fb::DataSetModel *model, const QStringList &fields)
{
    fb::DataSet *data = model->dataSet();
    for (const QString &name : fields) {
        // The field index is looked up on every call, so the column still works after the data set
        // is reopened with other SQL. The lambda keeps a raw pointer to the model's data set. A
        // null value shows as empty text and any other value with two decimals, for example 12.5
        // as "12.50".
        model->setCalculated(name, [data, name](int row) {
            const int f = data->fieldIndex(name);
            const QVariant v = f < 0 ? QVariant() : data->value(row, f);
            return v.isNull() ? QString() : core::formatDecimal(v.toDouble(), 2);
        });
    }
}

void To_apmaksDati::installOpenInvoiceColumns(fb::DataSetModel *model)
{
    installMoneyColumns(model, {QStringLiteral("KOPSUMMA"), QStringLiteral("APMAKS_SUM")});
    // ParadSum is not a field of the query: it is worked out per row from KOPSUMMA and APMAKS_SUM
    // through this object's ParadSum.
    model->setCalculated(QStringLiteral("ParadSum"),
                         [this](int row) { return core::formatDecimal(ParadSum(row), 2); });
}
