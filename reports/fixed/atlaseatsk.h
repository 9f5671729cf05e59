#pragma once

#include "reports/fixed/selectionconditions.h"
#include "reports/fixed/selectionlist.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QHBoxLayout;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
namespace core {
class TMainFormDati;
}

namespace reports {

// The selection of clients, client groups and employees for the fixed reports. Its marks turn
// into the conditions and captions the reports read when it closes.
class TAtlaseAtsk : public QDialog
{
    Q_OBJECT
public:
    TAtlaseAtsk(core::TMainFormDati &session, QWidget *owner = nullptr);

    SelectionConditions conditions;

    void HideSelectionPages();
    void showPageTab(QWidget *page, bool visible);
    void BuildSelection();
    void AtcelVisasAtlasesClick();
    void btAtceltLppAtlasiClick();
    void searchContext(const QString &text);
    void spTurpinMeklKlientiClick();

    QTabWidget *Lappuses = nullptr;
    QWidget *Klienti = nullptr;
    QWidget *KlientuGrupas = nullptr;
    QWidget *tbAgents = nullptr;
    QWidget *LppKartosana = nullptr;
    SelectionList *clients = nullptr;
    SelectionList *groups = nullptr;
    SelectionList *agents = nullptr;
    QLineEdit *shKlientKontekst = nullptr;
    QToolButton *spTurpinMeklKlienti = nullptr;

    // Every way of closing builds the conditions.
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makePage(const QString &name,
                      SelectionList *&list,
                      const QString &gridName,
                      SelectionList::Load load,
                      const QStringList &titles,
                      const QString &searchName,
                      const QString &reverseName);
    void addContextSearch();
    QWidget *makeSortPage();
    QHBoxLayout *makeButtons();
    void pageShown(int index);
    bool tabVisible(QWidget *page) const;
    SelectionList *listOf(QWidget *page) const;

    core::TMainFormDati &m_session;
    QStatusBar *StatusBar1 = nullptr;
    QList<QLineEdit *> m_searchEdits;
    QList<int> m_contextMatches;
    int m_contextNext = 0;
};

// The one selection dialog, made by the report launcher.
extern TAtlaseAtsk *AtlaseAtsk1;

} // namespace reports
