#pragma once

#include "core/session/rights.h"
#include "core/ui/fieldbinder.h"
#include "core/ui/listwindow.h"
#include "core/ui/recordeditor.h"
#include "platform/fb/dataset.h"
#include "reference/services/n_precefiltrs.h"
#include "reference/services/n_precefind.h"
#include "reference/services/n_prgrupa.h"
#include "reference/services/servicestore.h"

class QAction;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reference {
class SpecialPriceInputs;
}

// The services catalogue: the group tree above, the selected group's services below with their
// editor page, and the program's service picker (LocateIsn in, SelectedIsn out).
class Tn_prece : public core::ListWindow
{
    Q_OBJECT
    Q_PROPERTY(int LocateIsn MEMBER LocateIsn)
public:
    explicit Tn_prece(QWidget *owner);
    Tn_prece(core::TMainFormDati &session, QWidget *owner);
    ~Tn_prece() override;

    int LocateIsn = 0;
    int SavedServiceIsn = 0;
    QString ServiceSortOrder;
    reference::ServiceFilter ServiceFilter;

    void RefreshServiceList();
    void ShowService(int isn);
    void EditCurrentService();
    bool SaveService();
    void UpdateCatalogueButtons();

    // Page "Speciālās cenas": the current service's special prices.
    int SpecialPriceClientIsn = 0;
    void RefreshServiceSpecialPrices();
    void chooseSpecialPriceClient();
    void addClientPrice();
    void deleteClientPrices();
    QWidget *tabSpecCenas = nullptr;
    QLabel *shPrecesNosPieSpecCenas = nullptr;
    QLineEdit *shKlientNos = nullptr;
    reference::SpecialPriceInputs *priceInputs() const { return m_priceInputs; }
    QTableView *specialPriceGrid() const { return m_specialGrid; }
    fb::DataSet &specialPrices() { return m_specialPrices; }
    QPushButton *addClientPriceButton() const { return m_addClientPrice; }
    QPushButton *deleteClientPriceButton() const { return m_deleteClientPrice; }

    // The commands, as the buttons and keys run them.
    void newService();
    void copyService();
    void deleteService();
    void closeByButton();
    void sortByColumn(const QString &column);
    void searchFor(const QString &text);
    void continueSearch();
    bool canContinue() const;
    void quickSearch(const QString &text);
    void applyFilter();
    void newTopGroup();
    void newSubGroup();
    void groupProperties();
    void renameGroup(QTreeWidgetItem *item);
    void dropGroupOn(QTreeWidgetItem *target);
    void moveGroupToTop();
    void deleteGroup();
    void RefreshGroupNodeText();
    // Starting a rename of the selected node: refused without the edit right.
    bool startRename();

    int selectedGroup() const;
    bool hasUnsavedEdit() const;
    bool acceptPickerCall() override;

    QTreeWidget *TreeView1 = nullptr;
    QTabWidget *Lappuses = nullptr;
    QWidget *tabSaraksts = nullptr;
    QWidget *tabDati = nullptr;
    QPushButton *btSaglabat = nullptr;
    core::FieldBinder &binder() { return m_binder; }
    core::RecordEditor &editor() { return m_editor; }
    Tn_prgrupa *groupDialog() const { return m_groupDialog; }
    Tn_preceFind *findDialog() const { return m_find; }
    Tn_preceFiltrs *filterDialog() const { return m_filter; }

protected:
    QString rightCode() const override { return QString::fromLatin1(core::rights::Pakalpojumi); }
    void refreshList() override;
    void beforeActivation() override;
    void activated() override;
    void deleteClicked() override { deleteService(); }
    void newClicked() override { newService(); }
    void copyClicked() override { copyService(); }
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The window's parts, in the order they are built.
    void buildKeyMenu();
    void buildToolBar();
    void buildList();
    QWidget *groupPanel();
    QWidget *editorPage();
    QLayout *serviceFields(QWidget *page);
    QLayout *saveRow(QWidget *page);
    QWidget *listPage();
    QWidget *specialPricesPage();
    void buildPages();
    void buildSplitter(QWidget *groupPanel);
    void promptSearch();

    void fillTree();
    // "Grupa : " and the selected group's name, when one is selected.
    void showGroupCaption();
    void loadGroupList();
    void showListPage();
    void showEditorPage();
    void showSpecialPricesPage();
    int editedServiceIsn() const;
    void setContinueEnabled(bool on);
    void readSettings();
    void writeSettings();
    void moveRecord(bool forward);

    fb::DataSet m_list;
    fb::DataSet m_specialPrices;
    reference::SpecialPriceInputs *m_priceInputs = nullptr;
    QTableView *m_specialGrid = nullptr;
    QPushButton *m_addClientPrice = nullptr;
    QPushButton *m_deleteClientPrice = nullptr;
    core::RecordEditor m_editor;
    core::FieldBinder m_binder;
    QSplitter *m_splitter = nullptr;
    QComboBox *m_group = nullptr;
    Tn_prgrupa *m_groupDialog = nullptr;
    Tn_preceFind *m_find = nullptr;
    Tn_preceFiltrs *m_filter = nullptr;
    QAction *m_continueAction = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QToolButton *m_continueButton = nullptr;
    QToolButton *m_searchButton = nullptr;
    QList<QToolButton *> m_groupButtons; // new top, new sub, properties, delete
    QList<int> m_hits;
    int m_nextHit = 0;
    bool m_renaming = false;
    bool m_switchingPage = false;
};

extern Tn_prece *n_prece;

// The picker call of the journal, invoice, merge and client windows: the chosen service, 0 when
// closed by "Aizvērt logu", `current` by the close box; refused (with `current`) while the
// catalogue stands open with an unsaved edit.
int pickService(QWidget *caller, int current);
