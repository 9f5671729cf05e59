#pragma once

#include "core/ui/toolwindow.h"
#include "journal/entries/journalrules.h"

class QAction;
class DocLinksBox;
class JournalController;
class QMenu;
class QTableView;
class QToolButton;
namespace core {
class TMainFormDati;
}
class To_zurnalsDati;
class To_zurnalsFiltrs;

// The classic journal window "Darbību žurnāls": the entries of the selected period in a grid,
// sorted by a click on a column title, invoiced entries drawn in green; an entry panel above
// the grid and the entry's linked documents beside it. The work is the JournalController's.
class To_zurnalsEdit : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit To_zurnalsEdit(QWidget *owner);
    To_zurnalsEdit(core::TMainFormDati &session, QWidget *owner);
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
    const core::BoundSql &selectionConditions() const;
    QString orderText() const;
    QTableView *grid() const;
    To_zurnalsDati *dati() const;
    To_zurnalsFiltrs *filtrs() const;
    DocLinksBox *linksBox() const { return m_links; }
    JournalController *controller() const { return m_controller; }
    int currentIsn() const;

    // The window's pop-up menu and its invoicing items ("Veidot rēķinu - ..."), the invoice
    // draft button and the hidden all-clients draft item.
    QMenu *popupMenu() const { return m_popup; }
    QAction *invoiceOneClientAction() const { return m_invoiceOne; }
    QAction *invoiceOneClientPickedAction() const { return m_invoiceOnePicked; }
    QAction *invoiceAllSelectedAction() const { return m_invoiceAll; }
    QToolButton *draftButton() const { return m_draft; }
    QAction *allClientsDraftAction() const { return m_allClients; }

    static QStringList columnFields();

    // The pop-up's invoicing commands.
    void Veidotrinuimklientam1Click();
    void Veidotrinuvienamklientamarierakstuatlasi1Click();
    void Veidotrinuvisiematlastajiem1Click();
    // "Rēķina projekts" and "Rēķina projekts - visiem klientiem".
    void btRekinaProjektsClick();
    void Rinaprojektsvisiemklientiem1Click();

protected:
    void activated() override;
    void closeEvent(QCloseEvent *e) override;

private:
    void build();

    JournalController *m_controller;
    DocLinksBox *m_links = nullptr;
    QToolButton *m_draft = nullptr;
    QAction *m_allClients = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_invoiceOne = nullptr, *m_invoiceOnePicked = nullptr, *m_invoiceAll = nullptr;
};

extern To_zurnalsEdit *o_zurnalsEdit;
