#pragma once

#include "reports/fixed/selectionconditions.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TMainFormDati;

// One marked list of the selection dialog: keys, names and the marks in the order given.
class SelectionList : public QObject
{
    Q_OBJECT
public:
    // The statement gives ISN first; `shown` are the grid's columns, `nameFields` make the name
    // of a row in captions (joined with a blank, trimmed).
    SelectionList(QTableWidget *grid,
                  QString sql,
                  QStringList shown,
                  QStringList nameFields,
                  QObject *parent);

    void open(TMainFormDati &session); // reads the rows when not read yet
    void reopen(TMainFormDati &session);
    bool isOpen() const { return m_open; }
    void clearMarks();
    void reverseMarks();
    // First row whose column `column` starts with text; -1 when none.
    int findPrefix(const QString &text, int column, Qt::CaseSensitivity cs) const;
    void locateKey(int key);
    KeySelection selection() const;
    QTableWidget *grid() const { return m_grid; }
    const QList<int> &markOrder() const { return m_markOrder; }

private:
    void fill(TMainFormDati &session);
    void syncMarks();

    QTableWidget *m_grid;
    QString m_sql;
    QStringList m_shown;
    QStringList m_nameFields;
    bool m_open = false;
    QList<int> m_keys;
    QStringList m_names;
    QList<int> m_markOrder;
};

// The selection of clients, client groups and employees for the fixed reports. Its marks turn
// into the conditions and captions the reports read when it closes.
class TAtlaseAtsk : public QDialog
{
    Q_OBJECT
public:
    TAtlaseAtsk(TMainFormDati &session, QWidget *owner = nullptr);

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
                      const QString &sql,
                      const QStringList &shown,
                      const QStringList &titles,
                      const QStringList &nameFields,
                      const QString &searchName,
                      const QString &reverseName);
    void pageShown(int index);
    bool tabVisible(QWidget *page) const;
    SelectionList *listOf(QWidget *page) const;

    TMainFormDati &m_session;
    QStatusBar *StatusBar1 = nullptr;
    QList<QLineEdit *> m_searchEdits;
    QList<int> m_contextMatches;
    int m_contextNext = 0;
};

// The one selection dialog, made by the report launcher.
extern TAtlaseAtsk *AtlaseAtsk1;
