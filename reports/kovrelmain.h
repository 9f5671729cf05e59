#pragma once

#include "platform/dialogs.h"
#include "reports/free/freereportbuilder.h"
#include "reports/free/freereportexport.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace report {
class Document;
}

namespace reports {

class TKovrelDati;
class TSQLBrow;

// The free-report builder: fields ticked in the dictionary's tree become the report's columns,
// which are sorted, summed, grouped and filtered; the report is browsed, printed, exported or
// kept in a definition file. One window per use of a free-report menu item.
class TKovrelMain : public QWidget
{
    Q_OBJECT
public:
    TKovrelMain(const QString &rootTable,
                const QString &mainDbPath,
                const QString &dictionaryDbPath,
                const QString &title,
                QWidget *owner);
    ~TKovrelMain() override;

    QString rootTable() const { return m_rootTable; }
    QString mainDbPath() const { return m_mainDbPath; }
    QString dictionaryDbPath() const { return m_dictionaryDbPath; }
    freereport::FreeReportBuilder &builder() { return m_builder; }
    TKovrelDati &dati() { return *m_dati; }

    // Connects and reads the dictionaries when the tree is still empty.
    void firstActivation();
    // A click on a node's check box.
    void toggleTreeItem(QTreeWidgetItem *item);
    QTreeWidgetItem *treeItem(const QString &fieldName) const;

    void MakeAtskaite();
    void btSaveClick();
    void LoadFromSQL();
    void FiltraTiklsSelectCell(int column, int row);
    void IevetotJaunuFiltruClick();
    void DzestFiltruClick();
    void VaiFiltruClick();
    void IekavaFiltrsClick();
    void rdOutputFileClick(int choice);
    // The selected column dropped at a point of the column list.
    void lstAtlasesEkransEndDrag(const QPoint &position);

    // Shows the printed report; tests look at it instead.
    std::function<void(const report::Document &, QWidget *)> showPreview;

    // Widgets and controls, to the lists and back.
    void controlsToChoices();
    void choicesToControls();
    void refreshLists();
    void refreshFilterGrid();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildColumnList();
    void buildButtons();
    void buildChoiceTabs();
    void buildFieldTab();
    void buildListTabs();
    void layOut();
    QWidget *buildSettingsTab();
    QWidget *buildFilterTab();
    void buildFilterGrid(QWidget *tab);
    void buildFilterEditors();
    void buildFilterButtons(QWidget *tab);
    void fillTree();
    void hideFilterEditors();
    void placeEditor(QWidget *editor, int column, int row);
    void setFilterValue(const QString &value);
    void listTicked(QListWidgetItem *item);
    platform::FileDialogRequest definitionRequest() const;
    void output(const freereport::BuiltReport &built);

    QString m_rootTable;
    QString m_mainDbPath;
    QString m_dictionaryDbPath;
    std::shared_ptr<TKovrelDati> m_dati;
    std::shared_ptr<TSQLBrow> m_browse;
    freereport::FreeReportBuilder m_builder;
    bool m_loading = false;
    bool m_refreshing = false;

    QGroupBox *GroupBox1 = nullptr;
    QListWidget *lstAtlasesEkrans = nullptr;
    QToolButton *btAtskaite = nullptr, *btGrafiks = nullptr, *btOpen = nullptr, *btSave = nullptr,
                *btClose = nullptr;
    QTabWidget *IzvelesLappuses = nullptr;
    QWidget *LaukuIzvele = nullptr, *Kartot = nullptr, *Summet = nullptr, *Grupet = nullptr,
            *Atlase = nullptr, *Iestadit = nullptr;
    QTreeWidget *trLauki = nullptr;
    QListWidget *chklstKartotPec = nullptr, *chklstSumet = nullptr, *chklstGrupet = nullptr;

    QTableWidget *FiltraTikls = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QComboBox *cboLauks = nullptr, *cboIzteksme = nullptr, *cboPiemers = nullptr,
              *DBLPiemers = nullptr;
    QLineEdit *edPiemers = nullptr;
    QToolButton *IevetotJaunuFiltru = nullptr, *DzestFiltru = nullptr, *VaiFiltru = nullptr,
                *IekavaFiltrs = nullptr;

    QButtonGroup *SummesanaFlag = nullptr, *rdOutputFile = nullptr, *shLapasFormats = nullptr;
    QCheckBox *SummesanaStarpsumma = nullptr;
    QLineEdit *Virsraksts1 = nullptr, *Virsraksts2 = nullptr, *Virsraksts3 = nullptr,
              *Paraksts1 = nullptr, *NameDBF = nullptr, *shDecimalSk = nullptr;
};

} // namespace reports
