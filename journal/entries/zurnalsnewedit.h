#pragma once

#include "core/ui/toolwindow.h"

class JournalController;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;
namespace core {
class TMainFormDati;
}

// The new-look journal window: the classic window's work (JournalController) in another frame,
// a title panel and a side menu of large buttons that collapses to a narrow strip, the commands
// being actions. It has no linked documents: a save keeps the links an entry has.
class To_zurnalsNewEdit : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit To_zurnalsNewEdit(QWidget *owner);
    To_zurnalsNewEdit(core::TMainFormDati &session, QWidget *owner);
    ~To_zurnalsNewEdit() override;

    JournalController *controller() const { return m_controller; }
    QTableView *grid() const;

    // The side menu: open 120 pixels wide, closed 25.
    bool sideMenuOpen() const { return m_open; }
    void setSideMenuOpen(bool open);
    void toggleSideMenu() { setSideMenuOpen(!m_open); }
    QWidget *sideMenu() const;

    // The side menu's commands, the hidden all-clients draft item and the invoicing items.
    QAction *actFiltrs = nullptr;
    QAction *actRekinaProjekts = nullptr;
    QAction *actClose = nullptr;
    QAction *allClientsDraftAction = nullptr;
    QAction *invoiceOneClientAction = nullptr;
    QAction *invoiceAllSelectedAction = nullptr;
    QMenu *popupMenu() const { return m_popup; }
    QMenu *quickPeriodsMenu() const { return m_quick; }

    // "Rēķina projekts" (always Word drafts) and "Rēķina projekts - visiem klientiem".
    void actRekinaProjektsExecute();
    void Rinaprojektsvisiemklientiem1Click();

protected:
    void activated() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildTitle();
    QWidget *buildSideMenu();

    JournalController *m_controller;
    QFrame *m_side = nullptr;
    QLabel *m_menuImage = nullptr;
    QList<QToolButton *> m_sideButtons;
    QMenu *m_popup = nullptr;
    QMenu *m_quick = nullptr;
    bool m_open = true;
};

extern To_zurnalsNewEdit *o_zurnalsNewEdit;
