#pragma once

#include "core/ui/toolwindow.h"
#include "payments/received/paymentrules.h"

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QToolButton;
namespace core {
class TMainFormDati;
}
class To_apmaksDati;
class To_apmaksFiltrs;

namespace core {
class GridLayoutGuard;
}
namespace fb {
class DataSetModel;
class StaleRowError;
} // namespace fb

// The register of payments received from clients, "Klientu apmaksas": the list of payments with
// the editor of one, its allocations to invoices, and on a second tab the open invoices of the
// current payment's client. Saving a new payment allocates it to open invoices (oldest first, or
// the selected ones) and keeps the rest as the client's advance.
class To_apmaksEdit : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit To_apmaksEdit(QWidget *owner);
    To_apmaksEdit(core::TMainFormDati &session, QWidget *owner);
    ~To_apmaksEdit() override;

    enum class Mode { Browse, New, Edit };

    // Lists the payments again and stands on payment `isn` (0: the one it stood on); with `move`,
    // a payment the selection hides moves the period to its date.
    void RefreshPaymentList(int isn, bool move);
    void ReloadPaymentClientLookup();
    void ReloadPaymentTypeLookup();
    void ShowOpenInvoiceTotals(int client);
    void SumSelectedInvoices();
    void UpdatePaymentButtons();

    void BtNewClick();
    void BtEditClick();
    void BtSaveClick();
    // After a save refused because another workstation changed the payment: says so and edits
    // it afresh with what was typed kept where the other workstation changed nothing.
    void showPaymentAfresh(const fb::StaleRowError &refused);
    void BtDeleteClick();
    void BtParpalikumsClick();
    void BtFiltrsClick();
    void btKlientsClick();
    // A click on the title of the payments grid's column `field`.
    void sortBy(const QString &field);
    // A click on the title of the open-invoices grid's column `field`.
    void sortOpenInvoicesBy(const QString &field);
    // Entering the payments grid: a payment being entered or edited is dropped unsaved.
    void cancelEntry();
    void showOpenInvoices();

    Mode mode() const { return m_mode; }
    int currentIsn() const;
    To_apmaksDati *dati() const { return m_dati; }
    To_apmaksFiltrs *filtrs() const { return m_filtrs; }
    QString paymentsOrder() const { return m_order; }
    QString openInvoicesOrder() const { return m_openOrder; }

    static QStringList paymentColumns();
    static QStringList openInvoiceColumns();

protected:
    void activated() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildPaymentsPage();
    QHBoxLayout *buildPaymentButtons(QWidget *page);
    QGridLayout *buildPaymentPanel(QWidget *page);
    QGroupBox *buildTypeGroup(QWidget *page);
    QTableView *buildPaymentsGrid(QWidget *page);
    QTableView *buildAllocationsGrid(QWidget *page);
    void addImportAction(QWidget *page);
    void connectPaymentControls();
    QWidget *buildOpenInvoicesPage();
    void readSettings();
    void fillControls();
    void syncCurrent();
    void currentRowChanged(int row);
    payments::PaymentInput typed() const;
    // An amount box holding a text that is no amount, named; nothing when both hold amounts.
    std::optional<core::Refusal> typedAmountRefusal() const;
    int currentClient() const;
    QList<payments::OpenInvoice> selectedOpenInvoices() const;

    core::TMainFormDati &m_session;
    To_apmaksDati *m_dati;
    To_apmaksFiltrs *m_filtrs;
    payments::PaymentRules m_rules;
    bool m_mayEdit = false, m_mayAdd = false, m_mayDelete = false;
    Mode m_mode = Mode::Browse;
    QString m_order;
    QString m_openOrder;
    QString m_caption;
    QDate m_newDate;
    payments::PaymentStamp m_old;
    int m_lastType = 0;
    std::optional<double> m_amountFromSelection;
    bool m_filling = false;

    QTabWidget *m_tabs = nullptr;
    QToolButton *m_new = nullptr, *m_edit = nullptr, *m_delete = nullptr, *m_save = nullptr,
                *m_parpalikums = nullptr, *m_filter = nullptr, *m_close = nullptr,
                *m_clientButton = nullptr;
    QDateEdit *m_date = nullptr;
    QLineEdit *m_number = nullptr, *m_amount = nullptr, *m_remainder = nullptr;
    QComboBox *m_client = nullptr, *m_type = nullptr;
    QCheckBox *m_advance = nullptr;
    QAction *m_import = nullptr;
    QTableView *m_grid = nullptr, *m_allocations = nullptr, *m_open = nullptr;
    fb::DataSetModel *m_model = nullptr, *m_allocationsModel = nullptr, *m_openModel = nullptr;
    QLabel *m_invoiceTotal = nullptr, *m_paidTotal = nullptr, *m_balance = nullptr,
           *m_selectedSum = nullptr;
    std::unique_ptr<core::GridLayoutGuard> m_layoutHd, m_layoutDt, m_layoutOpen;
};

extern To_apmaksEdit *o_apmaksEdit;
