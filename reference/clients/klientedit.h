/*
 * Declares the editor window for a single client record, built on core::EditorWindow and its
 * reload, afterLoad and beforeSave hooks. The window is a tab widget with three pages over a
 * button row: the client's details, a page of related cases and contracts, and a page of special
 * prices. Each related list or price list is an fb::DataSet shown in its own QTableView. Public
 * accessors expose the pages, grids, datasets, price inputs and buttons, and the child case and
 * contract editors, to callers outside the class.
 */
#pragma once

#include "core/ui/editorwindow.h"
#include "core/ui/rightflags.h"
#include "platform/fb/dataset.h"

#include <array>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class Tn_lietaEdit;
class Tn_ligumsEdit;
class TPapildkonti;
class TLietotajuAtlasePieKlienta;

namespace reference {
class SpecialPriceInputs;
}

// One client, new (EditIsn 0), a pre-filled copy (-key) or an existing one, with its cases and
// contracts on a page of their own. A save is one change unit with both audit records.
class Tn_klientEdit : public core::EditorWindow
{
    Q_OBJECT
public:
    Tn_klientEdit(core::TMainFormDati &session, QWidget *owner);
    ~Tn_klientEdit() override;

    int LoadedAgentIsn = 0;
    int ChosenServiceIsn = 0; // the service of the special price to add; 0: none

    // The saved client's key; 0 while it is new.
    int clientIsn() const;
    void RefreshCasesAndContracts();
    void proposeNextCode();

    void newCase();
    void editCase();
    void deleteCase();
    void newContract();
    void editContract();
    void deleteContract();

    // Page "Speciālās cenas".
    void RefreshClientSpecialPrices();
    void chooseService();
    void addSpecialPrice();
    void deleteSpecialPrices();
    QWidget *specialPricesPage() const { return m_specialPage; }
    fb::DataSet &specialPrices() { return m_specialPrices; }
    QTableView *specialPriceGrid() const { return m_specialGrid; }
    reference::SpecialPriceInputs *priceInputs() const { return m_priceInputs; }
    QLineEdit *serviceNameField() const { return m_serviceName; }
    QPushButton *addPriceButton() const { return m_addPrice; }
    QPushButton *deletePriceButton() const { return m_deletePrice; }

    QTabWidget *pages() const { return m_pages; }
    QPushButton *saveButton() const { return m_save; }
    fb::DataSet &cases() { return m_cases; }
    fb::DataSet &contracts() { return m_contracts; }
    Tn_lietaEdit *caseEditor();
    Tn_ligumsEdit *contractEditor();
    // "Bankas papildus konti" and "Iesp. lietotāji": made once, owned by the editor.
    TPapildkonti *extraAccountsDialog();
    TLietotajuAtlasePieKlienta *allowedUsersDialog();

protected:
    // Overrides of the core::EditorWindow load and save hooks; beforeSave returning false stops
    // the save.
    void reload() override;
    void afterLoad() override;
    bool beforeSave() override;
    QString saveErrorPrefix() const override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The detail-row builders below share one DetailsGrid, so identityRows, keyRows and
    // contactRows each add their rows to the same grid state.
    struct DetailsGrid;
    // The window's tree: three pages over the button row.
    QWidget *detailsPage();
    void identityRows(DetailsGrid &d);
    void keyRows(DetailsGrid &d);
    void contactRows(DetailsGrid &d);
    QWidget *relatedPage();
    // Builds one side of the related page at grid position at; slots holds three parameterless
    // member functions of this editor, the shape of the new, edit and delete handlers declared
    // above.
    void relatedSide(QGridLayout *layout,
                     int at,
                     const QString &label,
                     QTableView *grid,
                     const QStringList &names,
                     const QStringList &hints,
                     const std::array<void (Tn_klientEdit::*)(), 3> &slots);
    void contractColumns();
    void caseColumns();
    QWidget *pricesPage();
    QHBoxLayout *buttonRow();

    void fillBanks();
    // Runs a case or contract editor with editIsn as the key to open, then works with the grid and
    // dataset it is given, so one routine serves both related lists.
    void
    runRelatedEditor(core::EditorWindow *editor, QTableView *grid, fb::DataSet &data, int editIsn);
    // The table to delete from is passed as fb::Sql, so cases and contracts share this routine.
    void deleteRelated(QTableView *grid, fb::DataSet &data, const fb::Sql &table);
    // Creates a grid over a dataset under the given object name.
    QTableView *grid(fb::DataSet &data, const QString &name);

    core::RightFlags m_rights;
    int m_requestedIsn = 0;
    QTabWidget *m_pages = nullptr;
    QPushButton *m_save = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_banks = nullptr;
    QComboBox *m_groups = nullptr;
    QComboBox *m_agents = nullptr;
    QComboBox *m_cities = nullptr;
    fb::DataSet m_cases;
    fb::DataSet m_contracts;
    fb::DataSet m_specialPrices;
    QWidget *m_specialPage = nullptr;
    QTableView *m_specialGrid = nullptr;
    reference::SpecialPriceInputs *m_priceInputs = nullptr;
    QLineEdit *m_serviceName = nullptr;
    QPushButton *m_service = nullptr;
    QPushButton *m_addPrice = nullptr;
    QPushButton *m_deletePrice = nullptr;
    bool m_pricesHidden = false; // right "17" flag 0
    QTableView *m_caseGrid = nullptr;
    QTableView *m_contractGrid = nullptr;
    // One button per related side in each list, kept so the buttons can be switched as a group.
    QList<QPushButton *> m_newButtons, m_editButtons, m_deleteButtons;
    Tn_lietaEdit *m_caseEditor = nullptr;
    Tn_ligumsEdit *m_contractEditor = nullptr;
};
