#pragma once

#include "core/ui/toolwindow.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;
namespace core {
class TMainFormDati;
}
class To_pavoutDati;
class To_pavoutFiltrs;
namespace fb {
class StaleRowError;
}

namespace core {
class FieldBinder;
class GridLayoutGuard;
} // namespace core
namespace fb {
class DataSetModel;
}

// The invoice window "Rēķini": the invoices of the selection on its list page, overdue unpaid
// ones in red, the header edited above the list; the lines of one invoice on the second page.
class To_pavoutEdit : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit To_pavoutEdit(QWidget *owner);
    To_pavoutEdit(core::TMainFormDati &session, QWidget *owner);
    ~To_pavoutEdit() override;

    // Commands other parts of the program supply: printing the current invoice ("Rēķins"),
    // paying it ("Apmaksāt rēķinu") and the client balance ("Klienta bilance"). Unset: nothing.
    // printInvoice starts as the Word invoice document.
    std::function<void(To_pavoutEdit &)> printInvoice, payInvoice, clientBalance;

    void RefreshInvoiceList(int isn, bool move);
    void UpdateInvoiceButtons();
    void UpdateInvoiceLineButtons();
    // 1 when the header may be saved; negative after showing why not.
    int ValidateInvoiceHeader();
    void ShowInvoiceTotals();
    void RefreshInvoiceLines();
    void ApplyInvoiceLinePrice(int service);
    void ApplyInvoiceClientDefaults();
    void NUMURSExit();

    // The header tool bar.
    void BtNewClick();
    void BtEditClick();
    void BtSaveClick();
    // After a save refused because another workstation changed the invoice: says so and edits
    // it afresh with what was typed kept where the other workstation changed nothing.
    void showHeaderAfresh(const fb::StaleRowError &refused);
    void showLineAfresh(const fb::StaleRowError &refused);
    void BtDeleteClick();
    void BtFiltrsClick();
    // The line tool bar.
    void BtNewPRClick();
    void BtEditPRClick();
    void BtSavePRClick();
    void BtDeletePRClick();
    // The page of the lines of the current invoice; the list page.
    void showLines();
    void showList();
    void sortInvoices(const QString &field);
    void sortLines(const QString &field);

public Q_SLOTS:
    void BtPrintClick();
    void Apmaksatrinu1Click();
    void Klientabilance1Click();

public:
    int currentInvoice() const;
    core::TMainFormDati &session() const { return m_session; }
    int nextInvoiceNumber() const { return m_nextNumber; }
    void setNextInvoiceNumber(int n) { m_nextNumber = n; }
    QString invoiceOrder() const { return m_invoiceOrder; }
    QTableView *invoiceGrid() const { return m_grid; }
    QTableView *lineGrid() const { return m_lineGrid; }
    To_pavoutDati *dati() const { return m_dati; }
    To_pavoutFiltrs *filtrs() const { return m_filtrs; }
    QTabWidget *pages() const { return m_pages; }
    bool editingHeader() const;
    void cancelHeader();
    bool editingLine() const;
    // The header fields.
    QDateEdit *dateEdit() const { return m_date; }
    QDateEdit *dueEdit() const { return m_due; }
    QDateEdit *serviceDateEdit() const { return m_serviceDate; }
    QLineEdit *durationEdit() const { return m_duration; }

    static QStringList invoiceColumnFields();
    static QStringList lineColumnFields();

protected:
    void activated() override;
    void reload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool checkHeaderNumbers();
    bool checkLineNumbers();
    void build();
    // The button runs the command; its errors go to the standard error box.
    void runOnClick(QToolButton *button, void (To_pavoutEdit::*command)());
    QMenuBar *buildMenu();
    QStatusBar *buildStatusBar();
    QWidget *buildListPage();
    QLayout *buildListToolBar(QWidget *page);
    QLayout *buildHeaderFields(QWidget *page);
    QGroupBox *buildPaymentGroup(QWidget *page);
    void bindHeaderFields(QGroupBox *payment);
    QTableView *buildInvoiceGrid(QWidget *page);
    QWidget *buildLinesPage();
    QLayout *buildLineToolBar(QWidget *page);
    QLayout *buildLineFields(QWidget *page);
    void bindLineFields();
    QTableView *buildLineGrid(QWidget *page);
    QLayout *buildTotals(QWidget *page);
    void readSettings();
    void headerScrolled();
    void lineScrolled();
    void loadHeaderControls();
    void loadLineControls();
    void setHeaderControlsEnabled(bool on);
    void setLineControlsEnabled(bool on);
    void cancelLine();
    void pickClient();
    void pickService();
    void durationChanged();
    bool overdue(int row) const;

    core::TMainFormDati &m_session;
    To_pavoutDati *m_dati;
    To_pavoutFiltrs *m_filtrs;
    std::unique_ptr<core::FieldBinder> m_headerBinder, m_lineBinder;
    std::unique_ptr<core::GridLayoutGuard> m_layout, m_lineLayout;
    bool m_mayEdit = false, m_mayAdd = false, m_mayDelete = false, m_mayPay = false;
    QString m_invoiceOrder, m_lineOrder, m_defaultSeries, m_baseCaption;
    int m_nextNumber = 0;
    int m_linesInvoice = 0;
    double m_discountAtEdit = 0;
    bool m_filling = false;

    QTabWidget *m_pages = nullptr;
    QTableView *m_grid = nullptr, *m_lineGrid = nullptr;
    fb::DataSetModel *m_model = nullptr, *m_lineModel = nullptr;
    QToolButton *m_new = nullptr, *m_edit = nullptr, *m_delete = nullptr, *m_save = nullptr,
                *m_print = nullptr;
    QToolButton *m_newLine = nullptr, *m_editLine = nullptr, *m_deleteLine = nullptr,
                *m_saveLine = nullptr;
    QAction *m_pay = nullptr, *m_balance = nullptr;
    QPushButton *m_hidden = nullptr;
    QList<QWidget *> m_headerControls, m_lineControls;
    QDateEdit *m_date = nullptr, *m_due = nullptr, *m_paidDate = nullptr, *m_serviceDate = nullptr;
    QLineEdit *m_number = nullptr, *m_series = nullptr, *m_discount = nullptr, *m_paid = nullptr,
              *m_paidDoc = nullptr, *m_duration = nullptr, *m_lineDiscount = nullptr,
              *m_price = nullptr;
    QComboBox *m_client = nullptr, *m_contract = nullptr, *m_case = nullptr,
              *m_paymentType = nullptr, *m_service = nullptr;
    QToolButton *m_clientButton = nullptr, *m_serviceButton = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_durationCaption = nullptr, *m_net = nullptr, *m_vat = nullptr, *m_total = nullptr;
    QStatusBar *m_status = nullptr;
};

extern To_pavoutEdit *o_pavoutEdit;
