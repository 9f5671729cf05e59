#pragma once

#include "core/session/rights.h"
#include "core/ui/listwindow.h"
#include "platform/fb/dataset.h"
#include "reference/clients/clientsearch.h"
#include "reference/clients/klientsfind.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;
class QTabBar;
class Tn_klientEdit;

// The client list and the program's client picker. Shown on its own from the menu, a pick only
// stores the key; shown modally (core::pickIsn), a pick closes it and SelectedIsn is the answer,
// the preset when it was closed without one.
class Tn_klientsSaraksts : public core::ListWindow
{
    Q_OBJECT
public:
    explicit Tn_klientsSaraksts(QWidget *owner);
    Tn_klientsSaraksts(core::TMainFormDati &session, QWidget *owner);
    ~Tn_klientsSaraksts() override;

    reference::ClientLetters ClientLetterFilter;
    QString ClientSortOrder;

    // Builds the list in the selected tab and order, back on the row it stood on.
    void RefreshClientList();
    int selectedTab() const;
    void selectTab(int tab);
    void sortByColumn(int column);

    // The search on a typed text (the prompt's text), and its continue.
    void searchFor(const QString &text);
    void continueSearch();
    bool canContinue() const;
    void quickSearch(const QString &text);
    // "Atskaites no šablona".
    void templateCommand();
    // "Datu imports" -> "Klientu imports no XLS faila".
    void KlientuimportsnoXLSfaila1Click();
    QAction *importAction() const { return m_importAction; }

    Tn_klientsFind *findPrompt() const { return m_find; }
    Tn_klientEdit *clientEditor();

protected:
    QString rightCode() const override { return QString::fromLatin1(core::rights::Klienti); }
    void refreshList() override;
    void beforeActivation() override;
    QWidget *editorWindow() override;
    bool mayEdit(int isn) override;
    void newClicked() override;
    void copyClicked() override;
    void editClicked() override;
    void deleteClicked() override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenuBar();
    void buildToolButtons();
    void buildLetterTabs();
    void buildGrid();
    // "Meklēt": the prompt, then the search on its text.
    void askAndSearch();
    void setContinueEnabled(bool on);
    void showAfterContinue(int key, int formerRow);
    void writeSettings();

    fb::DataSet m_list;
    QTabBar *m_tabs = nullptr;
    Tn_klientsFind *m_find = nullptr;
    Tn_klientEdit *m_editor = nullptr;
    QAction *m_searchAction = nullptr;
    QAction *m_continueAction = nullptr;
    QAction *m_importAction = nullptr;
    QToolButton *m_continueButton = nullptr;
    reference::ClientMatches m_matches;
};

extern Tn_klientsSaraksts *n_klientsSaraksts;
