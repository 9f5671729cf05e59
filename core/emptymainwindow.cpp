#include "core/emptymainwindow.h"

#include "core/mainformdati.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"

#include <QGuiApplication>
#include <QScreen>

namespace core {

QString MainWindowCaption(const QString &userName, const QString &databaseName)
{
    // The user and database names follow fixed labels, each preceded by five spaces.
    return QStringLiteral("Corvantis ver 1.00.39.16") + QStringLiteral("     Lietotājs : ")
           + userName + QStringLiteral("     Datu bāze: ") + databaseName;
}

EmptyMainWindow::EmptyMainWindow(const QString &databaseName)
{
    setObjectName(QStringLiteral("CorvantisMain"));
    try {
        MainFormDati->RequiredFieldColor = QColor(192, 220, 192);
        const QScreen *screen = QGuiApplication::primaryScreen();
        // With no primary screen the width falls back to 1024; the strip is 60 pixels high at the
        // top-left corner.
        const int width = screen ? screen->availableGeometry().width() : 1024;
        setFixedSize(width, 60);
        move(0, 0);
        const QString caption = MainWindowCaption(MainFormDati->CurrentUserName, databaseName);
        setWindowTitle(caption);
        MainFormDati->LoadSystemSettings();
        QGuiApplication::setApplicationDisplayName(caption);
        fb::Query placeholder(MainFormDati->CORVANTIS_DB_TRAN,
                              QStringLiteral("SELECT ISN FROM N_LIETA WHERE ISN=1"));
        placeholder.open();
        // An ISN read as 0 counts as missing, and the default rows are made only when start-up
        // registered that procedure.
        const bool missing = placeholder.field("ISN").asInt() == 0;
        placeholder.close();
        if (missing && startupProcedures().ensureDefaultRows)
            startupProcedures().ensureDefaultRows();
        // Reached only when every step above succeeded.
        StartupComplete = true;
    } catch (const fb::DbError &error) {
        platform::dialogs().message(error.message(), QString(), platform::DialogIcon::Error);
        return;
    }
    // Each start-up procedure is optional; an unset one is skipped.
    if (startupProcedures().lockOldDays) {
        try {
            startupProcedures().lockOldDays();
        } catch (const fb::DbError &) {
            // Days left open stay open; the start-up goes on.
        }
    }
}

} // namespace core
