#include "app/mainmenu.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

// The table every menu item, tool button and right is built from: a row that could never work
// is caught here rather than by a user.
TEST(MainMenuTable, EveryRowIsComplete)
{
    QSet<QString> components;
    const QRegularExpression twoDigits(QStringLiteral("^[0-9]{2}$"));
    for (const app::MenuCommand &c : app::mainMenuCommands()) {
        const QString name = QString::fromLatin1(c.component);
        EXPECT_FALSE(components.contains(name)) << c.component << " twice";
        components.insert(name);
        const bool opens = c.action == app::MenuAction::OpenWindow
                           || c.action == app::MenuAction::OpenWindowOnDatabase;
        EXPECT_EQ(opens, !c.window.isEmpty()) << c.component;
        if (c.action == app::MenuAction::FreeReport) {
            EXPECT_NE(c.table, nullptr) << c.component;
        }
        if (c.action == app::MenuAction::Separator)
            continue;
        EXPECT_NE(c.caption, nullptr) << c.component;
        if (c.rightCode) {
            EXPECT_TRUE(twoDigits.match(QString::fromLatin1(c.rightCode)).hasMatch()
                        || qstrcmp(c.rightCode, app::NoRightCode) == 0)
                    << c.component;
        }
        const bool onToolBar
                = c.place == app::MenuPlace::ToolBar || c.place == app::MenuPlace::ToolBarEnd;
        EXPECT_EQ(onToolBar, c.width > 0) << c.component;
    }
    // The generic list window serves five items, each on its own table.
    QSet<QString> lists;
    for (const app::MenuCommand &c : app::mainMenuCommands())
        if (c.window == QLatin1String("Klasifikators"))
            lists.insert(QString::fromLatin1(c.table));
    EXPECT_EQ(lists,
              QSet<QString>({QStringLiteral("N_KLGRUPA"),
                             QStringLiteral("N_AGENTS"),
                             QStringLiteral("N_BANKA"),
                             QStringLiteral("N_APMVEIDS"),
                             QStringLiteral("N_USERGROUP")}));
}
