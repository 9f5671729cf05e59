#pragma once

#include "core/procs/lookupitems.h"
#include "journal/entries/journalrules.h"
#include "platform/fb/dataset.h"

#include <QObject>
#include <QVector>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSetModel;
}

// The journal's data: the list of entries a journal window shows (also the dataset its entry
// panel edits), the look-up lists of the panel and the list's calculated columns.
class To_zurnalsDati : public QObject
{
    Q_OBJECT
public:
    using Item = core::LookupItem;

    explicit To_zurnalsDati(core::TMainFormDati &session, QObject *parent = nullptr);

    core::TMainFormDati &session() const { return m_session; }

    // Sets the list's select (conditions with their values, order text) and opens it. A select
    // the database refuses with its order is opened again without it.
    void openJournal(const core::BoundSql &conditions, const QString &orderText);

    void ReloadServiceLookup();
    void ReloadEmployeeLookup();
    // The contracts and cases of the current entry's client.
    void ReloadContractAndCaseLookups();
    void reloadContractAndCaseLookups(int client);

    // The list's calculated columns (Fio, shIlgums, RekinaNr, ShCena ...) on the grid's model.
    void installCalculatedColumns(fb::DataSetModel *model);
    // A calculated field of a row of the list; computed when a grid shows it.
    QString calculated(const QString &name, int row) const;
    bool invoiced(int row) const;

    // Whether the user may not see the prices of services ("17").
    bool hidesPrices() const { return m_hidesPrices; }
    void setHidesPrices(bool on) { m_hidesPrices = on; }

    fb::DataSet O_ZURNALS;
    QVector<Item> services;
    QVector<Item> employees;
    QVector<Item> contracts;
    QVector<Item> cases;

    static QStringList calculatedNames();

private:
    void resolveFields();
    QString text(int row, int field) const;
    double number(int row, int field) const;

    core::TMainFormDati &m_session;
    bool m_hidesPrices = false;
    struct Fields
    {
        int uzvards = -1, vards = -1, atbUzvards = -1, atbVards = -1, txt = -1, ilgums = -1,
            ilgumsRekina = -1, gabali = -1, cena = -1, summa = -1, tips = -1, rekinaIsn = -1,
            rekinaNumurs = -1, rekinaDatums = -1, izrakstits = -1, datums = -1;
    } m_f;
};

// The data of the journal window in use.
extern To_zurnalsDati *o_zurnalsDati;

namespace journal {

// The journal filter's look-up lists, each without the "none" record (ISN 1): every employee
// (also offered as the case's responsible) by surname and name, and the service groups by name.
core::LookupItems filterEmployeeItems(fb::Transaction &tran);
core::LookupItems filterServiceGroupItems(fb::Transaction &tran);

} // namespace journal
