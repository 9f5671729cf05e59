/*
 * Tests the dialogs() service in two forms. RecordingDialogs installs itself as dialogs() for its
 * lifetime, answers from a queue scripted beforehand and records each dialog shown. WidgetDialogs
 * shows the real Qt boxes. Each real dialog is tested by posting a zero-delay timer before the
 * blocking call. The timer fires inside the dialog's modal loop, reads the shown box or file
 * dialog, and closes it so the call returns. The file also covers turning "|"-separated filters
 * into Qt's form and how showError reports each layer's error with the error icon.
 */
#include "platform/dialogs.h"

#include "platform/error.h"
#include "platform/fb/error.h"
#include "platform/report/error.h"
#include "platform/word/error.h"
#include "tests/support/recordingdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>
#include <type_traits>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using platform::DefaultButton;
using platform::dialogs;
using testsupport::RecordingDialogs;
using testsupport::ShownKind;

TEST(RecordingDialogs, AnswersFromTheScriptAndKeepsTheTexts)
{
    // Only questions and file dialogs take answers, in order: No for the first question, Yes for
    // the second, then the two file answers. The messages take none, which is why no answers are
    // left at the end.
    RecordingDialogs recorder;
    recorder.answerNo();
    recorder.answerYes();
    recorder.answerFile(QStringLiteral("D:\\Backup\\arh.zip"));
    // An empty file answer is what openFile returns below, as with a dialog closed without a
    // choice.
    recorder.answerFile(QString());

    dialogs().message(QStringLiteral("Nav izvēlēts arhīva katalogs !!!"));
    EXPECT_FALSE(dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst ierakstu ?")));
    EXPECT_TRUE(dialogs().question(QStringLiteral("Vai dzēst ?"),
                                   QStringLiteral("DZĒŠANAS PAZIŅOJUMS"),
                                   DefaultButton::No));
    EXPECT_EQ(dialogs().saveFile({QStringLiteral("Kur novietot arhīvu ?"),
                                  QStringLiteral("D:\\Backup"),
                                  QStringLiteral("ZIP faili|*.ZIP"),
                                  {}}),
              QStringLiteral("D:\\Backup\\arh.zip"));
    EXPECT_EQ(dialogs().openFile({QStringLiteral("Kur atrodas gbak.exe fails ?"),
                                  {},
                                  QStringLiteral("EXE faili|*.EXE"),
                                  QStringLiteral("EXE")}),
              QString());
    dialogs().message(QStringLiteral("Can't create Microsoft Word object!"),
                      QStringLiteral("Error!"),
                      platform::DialogIcon::Error);

    EXPECT_EQ(recorder.messages(),
              QStringList({QStringLiteral("Nav izvēlēts arhīva katalogs !!!"),
                           QStringLiteral("Can't create Microsoft Word object!")}));
    EXPECT_EQ(recorder.questions(),
              QStringList({QStringLiteral("Vai tiešām vēlaties dzēst ierakstu ?"),
                           QStringLiteral("Vai dzēst ?")}));
    // 4 matches the two messages plus the two questions, while shown() counts all six calls in
    // call order.
    EXPECT_EQ(recorder.texts().size(), 4);
    const QList<testsupport::ShownDialog> &shown = recorder.shown();
    ASSERT_EQ(shown.size(), 6);
    // A question asked without a caption or default records an empty caption and Yes as its
    // default.
    EXPECT_EQ(shown[1].caption, QString());
    EXPECT_EQ(shown[1].defaultButton, DefaultButton::Yes);
    EXPECT_EQ(shown[2].caption, QStringLiteral("DZĒŠANAS PAZIŅOJUMS"));
    EXPECT_EQ(shown[2].defaultButton, DefaultButton::No);
    EXPECT_EQ(shown[3].kind, ShownKind::SaveFile);
    EXPECT_EQ(shown[3].file.filter, QStringLiteral("ZIP faili|*.ZIP"));
    EXPECT_EQ(shown[4].kind, ShownKind::OpenFile);
    EXPECT_EQ(shown[4].file.defaultExtension, QStringLiteral("EXE"));
    EXPECT_EQ(shown[5].icon, platform::DialogIcon::Error);
    // Every scripted answer was used; an unused one is reported when the recorder is destroyed, as
    // leaveAnswerUnused shows.
    EXPECT_EQ(recorder.pendingAnswers(), 0);
}

namespace {

// Each helper makes one scripting mistake with its own recorder. The failure is raised inside the
// call or by the destructor at the closing brace, both within EXPECT_NONFATAL_FAILURE.
void askWithoutScript()
{
    RecordingDialogs recorder;
    dialogs().question(QStringLiteral("Vai turpināt procesu ?"));
}

void fileDialogGivenYes()
{
    RecordingDialogs recorder;
    recorder.answerYes();
    dialogs().openFile({QStringLiteral("Kur atrodas gbak.exe fails ?"), {}, {}, {}});
}

void leaveAnswerUnused()
{
    RecordingDialogs recorder;
    recorder.answerYes();
}

} // namespace

TEST(RecordingDialogs, ScriptMistakesFailTheTest)
{
    // Each reported failure must contain the given text, and the first also carries the question's
    // own text.
    EXPECT_NONFATAL_FAILURE(askWithoutScript(),
                            "question without a scripted answer: Vai turpināt procesu ?");
    EXPECT_NONFATAL_FAILURE(fileDialogGivenYes(), "file dialog answered by a scripted Yes/No");
    EXPECT_NONFATAL_FAILURE(leaveAnswerUnused(), "never asked for");
}

TEST(RecordingDialogs, InstallsItselfForItsLifetime)
{
    // Taken before any recorder exists, so this is the dialogs() in place outside the recorders.
    platform::Dialogs *real = &dialogs();
    {
        RecordingDialogs outer;
        EXPECT_EQ(&dialogs(), &outer);
        {
            // Recorders nest: the inner one replaces the outer, and its destruction restores the
            // outer rather than the original.
            RecordingDialogs inner;
            EXPECT_EQ(&dialogs(), &inner);
        }
        EXPECT_EQ(&dialogs(), &outer);
    }
    EXPECT_EQ(&dialogs(), real);
}

TEST(Dialogs, SystemFilters)
{
    EXPECT_EQ(platform::qtFileFilter(QStringLiteral("ZIP faili|*.ZIP")),
              QStringLiteral("ZIP faili (*.ZIP)"));
    EXPECT_EQ(platform::qtFileFilter(QStringLiteral("tolmera.gdb|*.gdb")),
              QStringLiteral("tolmera.gdb (*.gdb)"));
    // Patterns joined by ";" become space-separated inside the parentheses, and each description
    // and pattern pair is joined to the next by ";;".
    EXPECT_EQ(platform::qtFileFilter(QStringLiteral("Excel|*.xls;*.xlsx|Visi faili|*.*")),
              QStringLiteral("Excel (*.xls *.xlsx);;Visi faili (*.*)"));
    // An empty filter stays empty.
    EXPECT_EQ(platform::qtFileFilter(QString()), QString());
}

namespace {

// Returns the first visible QMessageBox among the top-level widgets, or null. The timers call it
// while the box's own modal loop is running.
QMessageBox *shownMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// The real question box: empty caption, Yes and No, the chosen default, Yes gives true.
TEST(Dialogs, RealQuestionBox)
{
    // Both defaults are tried, and each time the timer clicks Yes, so question() must return true
    // whichever default was set.
    for (const DefaultButton button : {DefaultButton::Yes, DefaultButton::No}) {
        QString title = QStringLiteral("unset");
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // A zero timer fires only once question() is running its modal loop, which is what lets
        // the lambda find the box already shown.
        QTimer::singleShot(0, [&] {
            QMessageBox *box = shownMessageBox();
            if (!box) {
                ADD_FAILURE() << "no message box shown";
                return;
            }
            title = box->windowTitle();
            buttons = box->standardButtons();
            // defaultButton() gives the push button, which standardButton maps back to the enum
            // value compared below.
            defaultButton = box->standardButton(box->defaultButton());
            box->button(QMessageBox::Yes)->click();
        });
        // The caption is passed empty, and the title read from the box must be empty too.
        EXPECT_TRUE(platform::WidgetDialogs().question(QStringLiteral("Vai dzēst ?"), {}, button));
        EXPECT_EQ(title, QString());
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(defaultButton, button == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No);
    }
}

// A message without a caption shows the application's title, once the main window set it.
TEST(Dialogs, RealMessageBoxTitle)
{
    const QString caption
            = QStringLiteral("Corvantis ver 1.00.39.16     Lietotājs : ANNA     Datu bāze: B");
    platform::setApplicationTitle(caption);
    QString title;
    QTimer::singleShot(0, [&] {
        QMessageBox *box = shownMessageBox();
        if (!box) {
            ADD_FAILURE() << "no message box shown";
            return;
        }
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    // No caption is passed, so the box must take the title set just above.
    platform::WidgetDialogs().message(QStringLiteral("Dati saglabāti !!!"));
    // The application title is shared state, so it is reset to empty once the box has closed,
    // leaving later boxes as they were.
    platform::setApplicationTitle(QString());
    EXPECT_EQ(title, caption);
}

TEST(ShowError, EveryLayersErrorShowsFixedTextAndItsMessage)
{
    // Checked at compile time: each layer's error type derives from platform::Error.
    static_assert(std::is_base_of_v<platform::Error, fb::DbError>);
    static_assert(std::is_base_of_v<platform::Error, word::DocumentError>);
    static_assert(std::is_base_of_v<platform::Error, report::Error>);
    RecordingDialogs recorder;
    // The fixed text is joined to the error's message with nothing between, as the first expected
    // message shows.
    platform::showError(recorder,
                        QStringLiteral("Meklēšanā kļūda :"),
                        fb::DbError(QStringLiteral("lock conflict on no wait transaction")));
    platform::showError(recorder, {}, word::DocumentError(QStringLiteral("Dokuments ē nav")));
    platform::showError(recorder, {}, report::Error(QStringLiteral("Atskaitei nav datu")));
    // A foreign error keeps its own text.
    platform::showError(std::runtime_error("bad ā"));
    EXPECT_EQ(recorder.messages(),
              QStringList({QStringLiteral("Meklēšanā kļūda :lock conflict on no wait transaction"),
                           QStringLiteral("Dokuments ē nav"),
                           QStringLiteral("Atskaitei nav datu"),
                           QStringLiteral("bad ā")}));
    // All four, the foreign error included, carry the error icon.
    for (const testsupport::ShownDialog &s : recorder.shown())
        EXPECT_EQ(s.icon, platform::DialogIcon::Error);
}

// The system's filters name files of either letter case, as on Windows.
TEST(Dialogs, RealFileDialogFilterIgnoresLetterCase)
{
    QTemporaryDir dir;
    // The files are empty because only their names matter. a.zip and B.ZIP differ in case from the
    // *.ZIP pattern and must both be listed; c.txt must not.
    for (const char *name : {"a.zip", "B.ZIP", "c.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList listed;
    QTimer::singleShot(0, [&] {
        // The file dialog is modal, so it is found as the active modal widget while openFile
        // blocks.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog shown";
            return;
        }
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QElapsedTimer waited;
        waited.start();
        // The folder is read in the background.
        while (view && view->model()->rowCount(view->rootIndex()) < 2 && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // The wait above polls in 50 ms steps for up to 5 seconds until two rows appear. A slower
        // listing leaves fewer names here and fails the comparison below.
        if (view) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        // Rejecting the dialog makes openFile return an empty string.
        dialog->reject();
    });
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Kur novietot arhīvu ?");
    request.filter = QStringLiteral("ZIP faili|*.ZIP");
    request.initialPath = dir.path();
    EXPECT_EQ(platform::WidgetDialogs().openFile(request), QString());
    // Sorted ignoring case, since the view's own order is not what is tested.
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, (QStringList{"a.zip", "B.ZIP"}));
}

// The dialog's file types read in Latvian on any machine: a folder, an XML file.
TEST(Dialogs, RealFileDialogNamesFileTypesInLatvian)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Dati"));
    QFile file(dir.filePath("izraksts.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><a/>");
    file.close();
    QMap<QString, QString> types;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog shown";
            return;
        }
        // type() is read for both paths on each pass until both are non-empty or 5 seconds pass;
        // an empty type then fails the comparisons below.
        auto *model = dialog->findChild<QFileSystemModel *>();
        QElapsedTimer waited;
        waited.start();
        // The types are worked out in the background.
        while (model && waited.elapsed() < 5000) {
            for (const char *name : {"Dati", "izraksts.xml"})
                types[name] = model->type(model->index(dir.filePath(name)));
            if (!types.value("Dati").isEmpty() && !types.value("izraksts.xml").isEmpty())
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        dialog->reject();
    });
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Izvēlaties bankas izrakstu");
    request.initialPath = dir.path();
    EXPECT_EQ(platform::WidgetDialogs().openFile(request), QString());
    EXPECT_EQ(types.value("Dati"), "mape");
    EXPECT_EQ(types.value("izraksts.xml"), "XML dokuments");
}
