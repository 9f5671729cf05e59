#include "journal/entries/zurnalsedit.h"
#include "journal/entries/zurnalsnewedit.h"
#include "tests/journal/entries/journalfixture.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The captions of the enabled buttons among `names`, as the user sees them in `window`.
QStringList enabledButtons(QWidget &window, const QStringList &names)
{
    QStringList on;
    for (const QString &name : names) {
        auto *button = window.findChild<QToolButton *>(name);
        EXPECT_NE(button, nullptr) << name.toStdString();
        if (button && button->isVisible() && button->isEnabled())
            on << button->text().remove(u'&');
    }
    return on;
}

} // namespace

// The journal right's view flag opens the windows (the main menu's test); each of the other three
// enables its own command and no other, in both journal windows, on a list with an entry.
TEST(JournalRights, EachFlagEnablesItsOwnCommandInBothWindows)
{
    JournalFixture f;
    f.addEntry("01.02.2024", "a");
    const struct
    {
        const char *rights;
        QStringList enabled;
    } cases[] = {
            {"08_FFFF", {}},
            {"08_TFFF", {}},
            {"08_FTFF", {"Labot"}},
            {"08_FFTF", {"Jauns"}},
            {"08_FFFT", {"Dzēst"}},
            {"08_TTTT", {"Jauns", "Labot", "Dzēst"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights);
        f.session.CurrentUserRights = QString::fromLatin1(c.rights);
        {
            To_zurnalsEdit classic(f.session, nullptr);
            classic.show();
            EXPECT_EQ(enabledButtons(classic, {"btNew", "btEdit", "btDelete", "btSave"}),
                      c.enabled);
        }
        To_zurnalsNewEdit newLook(f.session, nullptr);
        newLook.show();
        EXPECT_EQ(enabledButtons(newLook,
                                 {"catactJauns", "catactEdit", "catactDelete", "catactSave"}),
                  c.enabled);
    }
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}
