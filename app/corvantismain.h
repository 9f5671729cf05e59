#pragma once

#include "app/archivetimer.h"
#include "app/mainmenu.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>

class QMenu;
class QToolBar;
namespace reports {
class TKovrelMain;
}

// The main window: a strip across the top of the screen with the main menu and the tool bar, from
// which every other main window is opened. Its creation finishes the start-up.
class TCorvantisMain : public QMainWindow
{
    Q_OBJECT
public:
    // The start-up creates it once after the log-on, with the display name of the database chosen
    // there, and goes on only when StartupComplete is set. Becomes CorvantisMain.
    explicit TCorvantisMain(const QString &databaseName, QWidget *owner = nullptr);
    ~TCorvantisMain() override;

    // The design caption, before the user and the database are added.
    static QString designCaption();

    bool StartupComplete = false;
    bool ActivatedOnce = false;

    void ApplyMenuRights();
    void DisableRightMenus();
    void EnableMenusForRight(const QString &code);
    void AutoLockOldDays();
    void UpdateArchiveTimer();
    void ShowJournal(bool maximized);

    QTimer *ArhivaLaiks = nullptr;
    // Asks at intervals whether the indexes' statistics of the day are still to be computed.
    QTimer *statisticsTimer = nullptr;

    // The window each free-report item opened last, in menu order.
    std::array<QPointer<reports::TKovrelMain>, 5> lastFreeReports;

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void ArhivaLaiksTimer();

private:
    struct MenuItem
    {
        QAction *action;
        QString rightCode; // empty: always enabled; "none": only the built-in user
    };

    void FormCreate(const QString &databaseName);
    void buildMenuAndToolBar();
    QMenu *menuFor(app::MenuPlace place);
    void addToolButton(QToolBar *bar, QAction *action, const app::MenuCommand &command);
    void runCommand(const app::MenuCommand &command);
    void openWindow(const QString &instanceName, const QVariantMap &properties = {});
    void openFreeReport(const char *rootTable);
    void openInvoiceFormEditor();
    void startArchive();

    QList<MenuItem> m_items;
    QHash<int, QMenu *> m_menus;
    app::ArchiveTimerLogic m_archive;
};

// The one main window, set while it exists.
extern TCorvantisMain *CorvantisMain;

// Hides the splash window (the top-level window named "StartForm") when it is shown; every
// command of the main window but "Beigt darbu" does this first.
void closeStartForm();
