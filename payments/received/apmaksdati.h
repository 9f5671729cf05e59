#pragma once

#include "core/procs/lookupitems.h"
#include "platform/fb/dataset.h"

#include <QObject>
#include <QVector>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSetModel;
}

// The payments window's data: the payments list (also the row being entered or edited), the
// allocations of the current payment, the open invoices of one client and the look-up lists.
class To_apmaksDati : public QObject
{
    Q_OBJECT
public:
    using Item = core::LookupItem;

    explicit To_apmaksDati(core::TMainFormDati &session, QObject *parent = nullptr);

    // Lists the client's open invoices in `order` (empty: oldest first).
    void LoadOpenInvoices(int client, const QString &order);
    // The allocations of the payment the list stands on.
    void openAllocations();
    void ReloadClientLookup();
    void ReloadTypeLookup();

    // KOPSUMMA - APMAKS_SUM of an open-invoices row, an empty value counting as 0.
    double ParadSum(int row) const;
    // The money columns as "0.00" and ParadSum on the open-invoices grid.
    void installOpenInvoiceColumns(fb::DataSetModel *model);
    static void installMoneyColumns(fb::DataSetModel *model, const QStringList &fields);

    fb::DataSet O_APMAKS_HD;
    fb::DataSet O_APMAKS_DT;
    fb::DataSet qParads;
    QVector<Item> N_KLIENTS;
    QVector<Item> N_APMVEIDS;

private:
    core::TMainFormDati &m_session;
};
