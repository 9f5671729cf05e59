#include "app/corvantismain.h"
#include "app/mainmenu.h"
#include "app/menuwindows.h"
#include "core/ui/listwindow.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "reference/departments/n_nodala.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/tempregistry.h"

#include <QAction>
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

bool enabled(TCorvantisMain &main, const char *component)
{
    QAction *action = main.findChild<QAction *>(QString::fromLatin1(component));
    EXPECT_NE(action, nullptr) << component;
    if (!action)
        return false;
    // A hidden action reads as disabled; its own state shows once it is visible.
    const bool hidden = !action->isVisible();
    action->setVisible(true);
    const bool on = action->isEnabled();
    action->setVisible(!hidden);
    return on;
}

// Every right but `code`, each with all its flags.
QString allRightsBut(const QString &code)
{
    QStringList rights;
    for (int n = 0; n < 30; ++n) {
        const QString other = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (other != code)
            rights << other + QStringLiteral("_TTTT");
    }
    return rights.join(u',');
}

// Runs a row as its user does: clicks its tool button, or chooses its menu item (a hidden item
// once shown).
void run(TCorvantisMain &main, const app::MenuCommand &row)
{
    const QString name = QString::fromLatin1(row.component);
    if (auto *button = main.findChild<QToolButton *>(name)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    QAction *action = main.findChild<QAction *>(name);
    ASSERT_NE(action, nullptr) << row.component;
    action->setVisible(true);
    action->trigger();
}

} // namespace

// A window of the menu opens for the right that enables its menu rows and needs no other: a user
// holding that right's view flag alone opens it from each of its rows, one holding every right but
// it finds the rows off and the window refused when something else asks to show it.
TEST(MenuWindows, OpenForTheRightOfTheirMenuRows)
{
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    SessionFixture f;
    registerMainMenuWindows();
    const auto forget = qScopeGuard([] { core::windowRegistry().clear(); });
    const QString database = QStringLiteral("GALVENĀ DATU BĀZE");

    // Every row that opens a window, the generic list's rows (each under its table's right) too.
    int opened = 0;
    for (const app::MenuCommand &row : app::mainMenuCommands()) {
        if (row.window.isEmpty())
            continue;
        SCOPED_TRACE(row.component);
        f.session.CurrentUserRights = QString::fromLatin1(row.rightCode) + QStringLiteral("_TFFF");
        {
            TCorvantisMain main(database);
            main.show();
            EXPECT_TRUE(enabled(main, row.component));
            run(main, row);
            QWidget *window = core::windowRegistry().instance(row.window);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->parentWidget(), &main);
            if (row.table) {
                EXPECT_EQ(window->property("TableName").toString(), QLatin1String(row.table));
            }
            ++opened;
        }
        // The window went with the main window; the next row makes its own.
        EXPECT_EQ(core::windowRegistry().instance(row.window), nullptr);
    }
    EXPECT_GE(opened, 20);

    // The generic list's rows each carry their table's right instead.
    QMap<QString, QList<const app::MenuCommand *>> rows;
    for (const app::MenuCommand &c : app::mainMenuCommands())
        if (!c.window.isEmpty() && !c.table)
            rows[c.window].append(&c);
    ASSERT_GE(rows.size(), 15);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QString &window = it.key();
        const QString code = QString::fromLatin1(it.value().constFirst()->rightCode);
        SCOPED_TRACE((window + u' ' + code).toStdString());
        f.session.CurrentUserRights = allRightsBut(code);
        TCorvantisMain main(database);
        for (const app::MenuCommand *row : it.value())
            EXPECT_FALSE(enabled(main, row->component)) << row->component;
        EXPECT_EQ(core::windowRegistry().show(window, &main), nullptr);
        EXPECT_EQ(core::windowRegistry().instance(window), nullptr);
    }

    // The statement import belongs to the payments window and needs its right.
    f.session.CurrentUserRights = allRightsBut(app::menuRightCode(core::windows::o_apmaksEdit));
    EXPECT_EQ(core::windowRegistry().show(core::windows::ImportsNoBankam, nullptr), nullptr);
    EXPECT_EQ(core::windowRegistry().instance(core::windows::ImportsNoBankam), nullptr);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A list reads its buttons' flags from its own right code; each menu row that opens a list, the
// generic list on each of its tables among them, holds that same code.
TEST(MenuWindows, ListsReadTheRightOfTheirMenuRow)
{
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    SessionFixture f;
    registerMainMenuWindows();
    const auto forget = qScopeGuard([] { core::windowRegistry().clear(); });

    QWidget owner; // takes the windows along before the session goes
    int lists = 0;
    for (const app::MenuCommand &row : app::mainMenuCommands()) {
        if (row.window.isEmpty() || row.action != app::MenuAction::OpenWindow)
            continue;
        SCOPED_TRACE(row.component);
        QWidget *window = core::windowRegistry().ensure(row.window, &owner);
        ASSERT_NE(window, nullptr);
        if (row.table) {
            ASSERT_TRUE(window->setProperty("TableName", QString::fromLatin1(row.table)));
        }
        QString own;
        if (auto *list = qobject_cast<core::ListWindow *>(window))
            own = list->rightCode();
        else if (auto *tree = qobject_cast<Tn_nodalaSaraksts *>(window))
            own = tree->RightCode;
        else
            continue; // the registry checks the menu's code (OpenForTheRightOfTheirMenuRows)
        ++lists;
        EXPECT_EQ(own, QString::fromLatin1(row.rightCode));
    }
    EXPECT_EQ(lists, 8); // services, clients, departments and the generic list's five tables
    EXPECT_TRUE(dialogs.shown().isEmpty());
}
