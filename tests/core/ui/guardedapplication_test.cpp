/*
 * Checks that core::notifyGuarded turns an exception thrown inside a widget's event handler into
 * one shown message and one log line, returns false for that event, and lets the next event reach
 * the same widget. FailingWindow throws platform::Error on F5 and counts every other key.
 * captureLog collects each Qt log message with its category in front, so the test can inspect the
 * single entry. The message handler is swapped in around the two sends and restored before any
 * assertion runs, so an ASSERT that leaves the test early cannot leave the capture installed.
 */
#include "core/ui/guardedapplication.h"
#include "platform/error.h"
#include "tests/support/recordingdialogs.h"

#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window whose key handler fails on F5, as a refresh that loses its connection would.
class FailingWindow : public QWidget
{
public:
    // Counts the keys that reached the handler without throwing; an F5 press never increments it.
    int handled = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_F5)
            throw platform::Error(QStringLiteral("Savienojums ar datu bāzi pārtrūka"));
        ++handled;
        event->accept();
    }
};

// Filled by captureLog only while it is the installed message handler. It is file-scope and
// outlives the test, so it is cleared before each run.
QStringList logged;

void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category comes first, then ": ", so the test can check the category with startsWith.
    logged << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
}

} // namespace

TEST(GuardedApplication, ErrorEscapingAHandlerIsShownLoggedAndWorkGoesOn)
{
    testsupport::RecordingDialogs dialogs;
    FailingWindow window;
    // The test later expects this object name inside the logged line, naming the widget whose
    // handler failed.
    window.setObjectName(QStringLiteral("o_zurnalsEdit"));
    // What the program's application object does with each event.
    const auto send = [&](Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The lambda is the plain delivery, and notifyGuarded wraps it. The exception from
        // keyPressEvent propagates out of QApplication::notify into that call.
        return core::notifyGuarded(
                &window, &press, [&] { return qApp->QApplication::notify(&window, &press); });
    };

    logged.clear();
    const QtMessageHandler former = qInstallMessageHandler(captureLog);
    const bool failed = send(Qt::Key_F5);
    const bool next = send(Qt::Key_A);
    qInstallMessageHandler(former);

    // The failed delivery reports false, as if the event had gone unhandled.
    EXPECT_FALSE(failed);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Savienojums ar datu bāzi pārtrūka")});
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("corvantis.events: ")))
            << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("o_zurnalsEdit"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("Savienojums ar datu bāzi pārtrūka")));
    // The next event reaches the same window as if nothing had happened.
    EXPECT_TRUE(next);
    // Only the A press is counted, because the F5 press threw before the increment.
    EXPECT_EQ(window.handled, 1);
    // No second dialog appears, because the event that succeeded shows nothing.
    EXPECT_EQ(dialogs.messages().size(), 1);
}
