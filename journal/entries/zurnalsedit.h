#pragma once

#include "core/ui/toolwindow.h"
#include "journal/entries/journalrules.h"

#include <memory>

class QAction;
class DocLinksBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class TMainFormDati;
class To_zurnalsDati;
class To_zurnalsFiltrs;

namespace core {
class GridLayoutGuard;
}
namespace fb {
class DataSetModel;
}

// The classic journal window "Darbību žurnāls": the entries of the selected period in a grid,
// sorted by a click on a column title, invoiced entries drawn in green.
class To_zurnalsEdit : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit To_zurnalsEdit(QWidget *owner);
    To_zurnalsEdit(QWidget *owner, TMainFormDati &session);
    ~To_zurnalsEdit() override;

    // Rebuilds the list and makes the entry `isn` current; with `move`, an entry the period
    // hides moves the period to its date.
    void RefreshJournal(int isn, bool move);
    // A click on the title of column `field`.
    void sortBy(const QString &field);
    void UpdateJournalButtons();
    void deleteEntry();
    // The entry panel's commands.
    void newEntry();
    void editEntry();
    // Checks and writes the entry; false when refused or not written.
    bool saveEntry();
    void ApplyServicePrice();
    void ShowEntrySum();
    void ShowPriceControls(int kind);
    void LoadClientList();
    void DefaultContractAndCase();
    bool editing() const;

    // The conditions of the last refresh, for the invoicing commands.
    const journal::SelectionConditions &selectionConditions() const { return m_conditions; }
    QString orderText() const { return m_sort.orderText(); }
    QTableView *grid() const { return m_grid; }
    To_zurnalsDati *dati() const { return m_dati; }
    To_zurnalsFiltrs *filtrs() const { return m_filtrs; }
    DocLinksBox *linksBox() const { return m_links; }
    int currentIsn() const;

    static QStringList columnFields();

    // The pop-up's invoicing commands (invoices of one client, of the chosen entries, of every
    // client of the selection).
    void Veidotrinuimklientam1Click();
    void Veidotrinuvienamklientamarierakstuatlasi1Click();
    void Veidotrinuvisiematlastajiem1Click();
    QMenu *popupMenu() const { return m_popup; }

protected:
    void activated() override;

private:
    void build();
    void readSettings();
    void syncCurrent();
    void buildPanel(QLayout *layout);
    void fillPanel();
    void fillContractsAndCases();
    void durationLeft();
    void invoicedDurationChanged();
    void clientChosen(int client);
    void setFieldsFromPanel();
    void pickService();
    void pickAgent();
    void pickClient();
    void buildInvoicingMenu();

    TMainFormDati &m_session;
    To_zurnalsDati *m_dati;
    To_zurnalsFiltrs *m_filtrs;
    QTableView *m_grid = nullptr;
    fb::DataSetModel *m_model = nullptr;
    std::unique_ptr<core::GridLayoutGuard> m_layout;
    QToolButton *m_new = nullptr, *m_edit = nullptr, *m_delete = nullptr, *m_save = nullptr,
                *m_draft = nullptr;
    QAction *m_openAtStart = nullptr;
    journal::JournalSort m_sort;
    journal::SelectionConditions m_conditions;
    bool m_mayEdit = false, m_mayAdd = false, m_mayDelete = false, m_mayInvoice = false;
    int m_lastService = 0;
    int m_lastClient = 0;
    bool m_counted = false;
    bool m_filling = false;
    QWidget *m_panel = nullptr;
    QDateEdit *m_date = nullptr;
    QComboBox *m_service = nullptr, *m_agent = nullptr, *m_client = nullptr, *m_contract = nullptr,
              *m_case = nullptr;
    QLineEdit *m_duration = nullptr, *m_invoicedDuration = nullptr, *m_price = nullptr,
              *m_vat = nullptr, *m_discount = nullptr;
    QLabel *m_durationCaption = nullptr, *m_sum = nullptr;
    QList<QWidget *> m_priceControls;
    QCheckBox *m_exclude = nullptr, *m_invoiced = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QStringList m_clientItems;
    DocLinksBox *m_links = nullptr;
    QMenu *m_popup = nullptr;
};

extern To_zurnalsEdit *o_zurnalsEdit;
