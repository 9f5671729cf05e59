#include "app/startup.h"

#include "app/corvantismain.h"
#include "app/endrequest.h"
#include "app/invoicehooks.h"
#include "app/menuwindows.h"
#include "app/startform.h"
#include "core/logon/passworddlg.h"
#include "core/procs/defaultrows.h"
#include "core/procs/lockeddays.h"
#include "core/session/logon.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "reports/dizaineris.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace app {

namespace {

const QString initFailed = QStringLiteral(
        "Kaut kas nav kārtībā ar inicializācijas procesu, darbs tiek pārtraukts !!!");

// Ends the message loop once the watched window has really closed (a close it refuses keeps it).
class CloseWatcher : public QObject
{
public:
    CloseWatcher(QWidget *window, QEventLoop &loop)
        : m_window(window)
        , m_loop(loop)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Close) {
            QTimer::singleShot(0, &m_loop, [this] {
                if (!m_window || !m_window->isVisible())
                    m_loop.quit();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop &m_loop;
};

// Qt's own texts (Yes/No, the file dialogs) in Latvian, as the rest of the program; from Qt's
// translations, or from a folder beside the program where Qt has none (an installed copy).
class LatvianQtTexts
{
public:
    LatvianQtTexts()
    {
        const QString name = QStringLiteral("qtbase_lv");
        m_loaded = m_translator.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                   || m_translator.load(name,
                                        QCoreApplication::applicationDirPath()
                                                + QStringLiteral("/translations"));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~LatvianQtTexts()
    {
        if (m_loaded)
            QCoreApplication::removeTranslator(&m_translator);
    }
    LatvianQtTexts(const LatvianQtTexts &) = delete;
    LatvianQtTexts &operator=(const LatvianQtTexts &) = delete;

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

} // namespace

void StartupProcedures::callEnsureDefaultRows(core::TMainFormDati &session)
{
    core::EnsureDefaultRows(session);
}

void StartupProcedures::callLockOldDays(core::TMainFormDati &session)
{
    core::lockOldDays(session);
}

StartupProcedures &startupProcedures()
{
    static StartupProcedures procedures;
    return procedures;
}

bool checkRegionalFormats()
{
    platform::Registry registry;
    if (!registry.openKey(QStringLiteral("Control Panel\\International"), false))
        return true;
    bool accepted = true;
    if (registry.readString(QStringLiteral("sShortDate")).value_or(QString())
        != QLatin1String("dd.MM.yyyy")) {
        platform::dialogs().message(QStringLiteral("Datumam jābūt formātā dd.MM.yyyy.\nTo iestāda "
                                                   "Control panel -> Regional settings -> Date"));
        accepted = false;
    }
    if (registry.readString(QStringLiteral("sTimeFormat")).value_or(QString())
        != QLatin1String("HH:mm:ss")) {
        platform::dialogs().message(QStringLiteral("Laikam jābūt formātā HH:mm:ss.\nTo iestāda "
                                                   "Control panel -> Regional settings -> Time"));
        accepted = false;
    }
    registry.closeKey();
    return accepted;
}

int runStartup()
{
    const LatvianQtTexts qtTexts;
    EndOnRequest endOnRequest;
    if (!checkRegionalFormats())
        return 0;

    // The main window's close ends the loop, not the last window: the splash may still be up.
    const bool quitOnLastClosed = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto session = std::make_unique<core::TMainFormDati>();
    core::MainFormDati = session.get();
    try {
        // Destroyed before the session: the windows save their settings while it still exists.
        std::unique_ptr<TStartForm> splash = std::make_unique<TStartForm>();
        StartForm = splash.get();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();
        // A window system that does not activate the splash still gets its log-on.
        splash->FormActivate();

        if (!core::PasswordDlg || !core::PasswordDlg->LoggedOn) {
            // Down first: on top of everything, it would hide the box and so keep the program
            // waiting for an answer nobody can give.
            splash->close();
            // Ended on request, the log-on was not a failure.
            if (!endOnRequest.requested())
                platform::dialogs().message(initFailed);
        } else {
            platform::setApplicationTitle(QStringLiteral("Corvantis-A"));
            registerMainMenuWindows();
            std::unique_ptr<TCorvantisMain> mainWindow = std::make_unique<TCorvantisMain>(
                    core::PasswordDlg->cmbDatuBaze->currentText());
            std::unique_ptr<reports::TDizaineris> designer
                    = std::make_unique<reports::TDizaineris>();
            reports::Dizaineris = designer.get();
            connectDesignerHost();
            if (mainWindow->StartupComplete) {
                QEventLoop loop;
                CloseWatcher watcher(mainWindow.get(), loop);
                mainWindow->show();
                loop.exec();
            } else {
                splash->close();
                platform::dialogs().message(initFailed);
            }
            core::endSession(*session);
            reports::releaseDesignerHosts();
        }
    } catch (const std::exception &error) {
        platform::showError(error);
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastClosed);
    return 0;
}

} // namespace app
