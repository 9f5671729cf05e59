#pragma once

#include "core/ui/toolwindow.h"
#include "payments/sheetimport/sheetimport.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace core {
class TMainFormDati;
}

// "Datu imports no XLS failiem": an office's employees, clients, cases, contracts and journal
// entries loaded from worksheets, one button a list. Made once; "Aizvērt" hides it.
class TImportsNoXLS : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TImportsNoXLS(QWidget *owner = nullptr);
    TImportsNoXLS(core::TMainFormDati &session, QWidget *owner);

    // The first status panel's text.
    QString statusText() const;

public Q_SLOTS:
    void btN_AGENTSClick() { importList(payments::SheetList::Agents); }
    void btN_KLIENTSClick() { importList(payments::SheetList::Clients); }
    void btN_LIETAClick() { importList(payments::SheetList::Cases); }
    void btN_LIGUMSClick() { importList(payments::SheetList::Contracts); }
    void btO_ZURNALSClick() { importList(payments::SheetList::Journal); }
    void btCloseClick();

private:
    void importList(payments::SheetList list);
    void showStatus(const QString &text);
    void setButtonsEnabled(bool on);

    core::TMainFormDati &m_session;
    QPushButton *btN_AGENTS = nullptr;
    QPushButton *btN_KLIENTS = nullptr;
    QPushButton *btN_LIETA = nullptr;
    QPushButton *btN_LIGUMS = nullptr;
    QPushButton *btO_ZURNALS = nullptr;
    QPushButton *btClose = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_panel = nullptr;
};

// The one instance, made through the window registry; nullptr before and after its owner is gone.
extern TImportsNoXLS *ImportsNoXLS;
