#pragma once

#include "core/procs/lookupitems.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The entry panel of a journal window (pnlIeraksts): the date and the look-ups with their
// pickers, the durations and the price, the two checks and the description. It shows what it
// is given; the journal controller binds it to the entry under edit.
class EntryPanel : public QWidget
{
    Q_OBJECT
public:
    // Without the right to see prices the checks of invoicing stay hidden.
    EntryPanel(bool hidesPrices, QWidget *parent);

    QDateEdit *date() const { return m_date; }
    QComboBox *service() const { return m_service; }
    QComboBox *agent() const { return m_agent; }
    QComboBox *client() const { return m_client; }
    QComboBox *contract() const { return m_contract; }
    QComboBox *caseBox() const { return m_case; }
    QComboBox *duration() const { return m_duration; }
    QLabel *durationCaption() const { return m_durationCaption; }
    QLineEdit *invoicedDuration() const { return m_invoicedDuration; }
    QLineEdit *price() const { return m_price; }
    QLineEdit *vat() const { return m_vat; }
    QLineEdit *discount() const { return m_discount; }
    QLineEdit *sum() const { return m_sum; }
    QCheckBox *exclude() const { return m_exclude; }
    QCheckBox *invoiced() const { return m_invoiced; }
    QPlainTextEdit *text() const { return m_text; }
    QToolButton *pickServiceButton() const { return m_pickService; }
    QToolButton *pickAgentButton() const { return m_pickAgent; }
    QToolButton *pickClientButton() const { return m_pickClient; }

    // The client box's whole list, each item's key as its data; the text in the box stays.
    void setClientItems(const core::LookupItems &items);
    // Only the clients whose item holds `text` stay offered.
    void filterClients(const QString &text);
    void showPrices(bool show);

private:
    void buildLookups(QGridLayout *grid);
    void buildAmounts(QGridLayout *grid);
    void buildChecks(QGridLayout *grid, bool hidesPrices);
    void buildDescription(QGridLayout *grid);
    QLabel *label(QGridLayout *grid, const QString &name, const QString &text, int row, int col);
    QComboBox *combo(const QString &name, int rows);
    QLineEdit *amount(QGridLayout *grid, const QString &name, int row);
    QToolButton *picker(QGridLayout *grid, const QString &name, const QString &caption, int row);

    QDateEdit *m_date = nullptr;
    QComboBox *m_service = nullptr, *m_agent = nullptr, *m_client = nullptr, *m_contract = nullptr,
              *m_case = nullptr, *m_duration = nullptr;
    QLabel *m_durationCaption = nullptr;
    QLineEdit *m_invoicedDuration = nullptr, *m_price = nullptr, *m_vat = nullptr,
              *m_discount = nullptr, *m_sum = nullptr;
    QList<QWidget *> m_priceControls;
    QCheckBox *m_exclude = nullptr, *m_invoiced = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QToolButton *m_pickService = nullptr, *m_pickAgent = nullptr, *m_pickClient = nullptr;
    core::LookupItems m_clientItems;
};
