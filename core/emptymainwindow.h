#pragma once

#include <QMainWindow>

namespace core {

// "Corvantis ver 1.00.39.16     Lietotājs : <user>     Datu bāze: <database>".
QString MainWindowCaption(const QString &userName, const QString &databaseName);

// Stands for the main window until its menu and tool bar are built: the strip across the top of
// the screen with the session's caption. Its creation loads the office settings, makes the
// placeholder rows when the case table lacks its own and locks old days; StartupComplete tells the
// start-up whether it got through.
class EmptyMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit EmptyMainWindow(const QString &databaseName);

    bool StartupComplete = false;
};

} // namespace core
