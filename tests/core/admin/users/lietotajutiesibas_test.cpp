/*
 * Drives the users-and-rights window TLietotajuTiesibas and the employee picker TAgentuAtlaseUser
 * through their child widgets, found by object name, and checks both the widgets and the N_USERS
 * rows behind them. The window fills its lists as it is constructed, so each test seeds the
 * database through UsersFixture first. RecordingDialogs records every message box and question and
 * supplies preset answers, so tests read messages() or shown() instead of waiting on a box. Some
 * tests call show() first because focus and hide-on-close checks need a visible window. Rows
 * written through commitElsewhere stand for another workstation changing a user while the window
 * shows it.
 */
#include "core/admin/users/agentuatlaseuser.h"
#include "core/admin/users/lietotajutiesibas.h"
#include "core/admin/users/userstore.h"
#include "core/session/passwords.h"
#include "tests/support/child.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::child;

namespace {

// Captions of all items in list order, so whole lists can be compared in one expectation.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Selects exactly the items whose caption is in captions. The earlier selection is cleared first,
// so only the named items are acted on.
void select(QListWidget *list, const QStringList &captions)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i) {
        if (captions.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
    }
}

// Two groups ("Juristi" first by name), two employees, users ANNA and BRUNO of "Juristi" and
// CIRIS of "Nav noteikts".
struct UsersFixture : SessionFixture
{
    // Every user gets employee 5. ANNA and BRUNO go to group 2 ("Juristi") and CIRIS to group 1.
    // The commit makes the rows visible to other connections.
    UsersFixture()
    {
        exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
        exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (2, 'Juristi')"));
        exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (5, 'Ozols', 'Jānis')"));
        exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (6, 'Bērziņa', 'Anna')"));
        core::UserStore store(session);
        for (const auto &[name, group] :
             {std::pair{"ANNA", 2}, std::pair{"BRUNO", 2}, std::pair{"CIRIS", 1}}) {
            core::UserInput in;
            in.name = QString::fromLatin1(name);
            in.agent = 5;
            // Keyed by the plain name, so tests look up ISNs as isn["ANNA"].
            isn[name] = store.addUser(group, in);
        }
        tran().commitRetaining();
    }
    // Reads one column of one N_USERS row, giving a null QVariant for a NULL column.
    QVariant column(const QString &c, int key)
    {
        return scalar(fb::Sql("SELECT ") + c + QStringLiteral(" FROM N_USERS WHERE ISN=")
                      + QString::number(key));
    }
    std::map<std::string, int> isn;
};

} // namespace

TEST(UsersWindow, ShowsOneUserAndActsOnlyOnIt)
{
    UsersFixture f;
    testsupport::RecordingDialogs dialogs;
    // Built without show(); the lists are already filled at this point.
    core::TLietotajuTiesibas w(f.session, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Lietotāju tiesības"));
    auto *groups = child<QListWidget>(&w, "UserGroupList");
    auto *users = child<QListWidget>(&w, "LietotajiList");
    auto *name = child<QLineEdit>(&w, "EdLietotajs");
    auto *agents = child<QComboBox>(&w, "cmbAgents");
    auto *folder = child<QLineEdit>(&w, "edReportOut");
    auto *save = child<QPushButton>(&w, "btSaveUser");
    auto *remove = child<QPushButton>(&w, "btDeleteUser");
    ASSERT_TRUE(groups && users && name && agents && folder && save && remove);

    // A group item's caption is the group name, twenty spaces, then "|" and the group ISN (2
    // here).
    EXPECT_EQ(groups->item(0)->text(),
              QStringLiteral("Juristi") + QString(20, QLatin1Char(' ')) + QStringLiteral("|2"));
    // Only the first group's users are listed, and the first of them, ANNA, is loaded into the
    // boxes.
    EXPECT_EQ(texts(users), (QStringList{QStringLiteral("ANNA"), QStringLiteral("BRUNO")}));
    EXPECT_EQ(name->text(), QStringLiteral("ANNA"));
    EXPECT_EQ(agents->currentText(), QStringLiteral("Ozols Jānis"));
    ASSERT_TRUE(w.currentUser());
    EXPECT_EQ(w.currentUser()->isn, f.isn["ANNA"]);

    // Typed letters become capitals; a character the code page lacks is not taken.
    name->clear();
    // The last character is Cyrillic, which Windows-1257 lacks, so the box drops it.
    for (const QChar c : QStringLiteral("ārijaЖ")) {
        // Key code 0 with only text: the line edit acts on the text, as it would for a typed
        // character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(name, &press);
    }
    EXPECT_EQ(name->text(), QStringLiteral("ĀRIJA"));

    // A group change shows that group's first user; "Saglabāt" changes only it.
    groups->setCurrentRow(1);
    EXPECT_EQ(name->text(), QStringLiteral("CIRIS"));
    folder->setText(QStringLiteral("/tmp/x"));
    // findData(6) selects the employee by ISN (Bērziņa Anna) rather than by row.
    agents->setCurrentIndex(agents->findData(6));
    save->click();
    EXPECT_EQ(f.column(QStringLiteral("REPORT_OUT"), f.isn["CIRIS"]),
              QVariant(QStringLiteral("/tmp/x")));
    EXPECT_EQ(f.column(QStringLiteral("ISAGENTS"), f.isn["CIRIS"]).toInt(), 6);
    // ANNA's REPORT_OUT stays NULL, which shows that the save wrote CIRIS's row alone.
    EXPECT_TRUE(f.column(QStringLiteral("REPORT_OUT"), f.isn["ANNA"]).isNull());
    EXPECT_EQ(w.currentUser()->isn, f.isn["CIRIS"]);
    // The join puts any unexpected dialog text into the failure output.
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();

    // Delete: asked with No as the default; No keeps the row, Yes deletes the last of the group.
    dialogs.answerNo();
    // With No preset, the question is asked and the row survives.
    remove->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Vai tiešām vēlaties dzēst lietotāju ?"));
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("Corvantis - A"));
    // The question opens with No as its default button, so a plain Enter does not delete.
    EXPECT_EQ(dialogs.shown()[0].defaultButton, platform::DefaultButton::No);
    EXPECT_EQ(f.count(QStringLiteral("N_USERS"),
                      QStringLiteral("ISN=") + QString::number(f.isn["CIRIS"])),
              1);
    dialogs.answerYes();
    remove->click();
    EXPECT_EQ(f.count(QStringLiteral("N_USERS"),
                      QStringLiteral("ISN=") + QString::number(f.isn["CIRIS"])),
              0);
    // CIRIS was the group's only user, so the list empties and no user is current.
    EXPECT_EQ(users->count(), 0);
    EXPECT_FALSE(w.currentUser());
    EXPECT_TRUE(name->text().isEmpty());
    // With no current user, every button that acts on a user or on rights is disabled, while
    // adding a user stays possible.
    for (const char *button :
         {"btSaveUser", "btDeleteUser", "btSaveRights", "btRemoveRights", "btAddRights"})
        EXPECT_FALSE(child<QPushButton>(&w, button)->isEnabled()) << button;
    EXPECT_TRUE(child<QPushButton>(&w, "btAddUser")->isEnabled());
}

TEST(UsersWindow, AddRefuseAndMissingUser)
{
    UsersFixture f;
    testsupport::RecordingDialogs dialogs;
    core::TLietotajuTiesibas w(f.session, nullptr);
    // Shown so that focusWidget() reflects where a refusal moves focus.
    w.show();
    auto *name = child<QLineEdit>(&w, "EdLietotajs");
    auto *agents = child<QComboBox>(&w, "cmbAgents");
    auto *password = child<QLineEdit>(&w, "EdParole");
    auto *confirm = child<QLineEdit>(&w, "EdParoleAptiprin");
    auto *users = child<QListWidget>(&w, "LietotajiList");
    ASSERT_TRUE(name && agents && password && confirm && users);
    // The stored hash never reaches a box.
    EXPECT_TRUE(password->text().isEmpty());

    // Index -1 leaves no employee chosen, which the add must refuse.
    agents->setCurrentIndex(-1);
    name->setText(QStringLiteral("DACE"));
    // The slot is called directly, without a button click.
    w.btAddUserClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Jāizvēlas partneris vai darbinieks !!!")});
    // The refusal moves focus to the box that needs fixing.
    EXPECT_EQ(w.focusWidget(), agents);

    dialogs.clear();
    agents->setCurrentIndex(0);
    password->setText(QStringLiteral("a"));
    confirm->setText(QStringLiteral("b"));
    w.btAddUserClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Paroles nesakrīt !!!")});
    EXPECT_EQ(w.focusWidget(), password);

    dialogs.clear();
    confirm->setText(QStringLiteral("a"));
    // Surrounding spaces are trimmed, so the user is added and listed as "DACE".
    name->setText(QStringLiteral("  DACE "));
    w.btAddUserClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(
            texts(users),
            (QStringList{QStringLiteral("ANNA"), QStringLiteral("BRUNO"), QStringLiteral("DACE")}));
    EXPECT_EQ(users->currentItem()->text(), QStringLiteral("DACE"));
    EXPECT_EQ(w.currentUser()->name, QStringLiteral("DACE"));
    // After an add the password box is cleared again.
    EXPECT_TRUE(password->text().isEmpty());

    // A user deleted elsewhere, then clicked.
    f.exec(fb::Sql("DELETE FROM N_USERS WHERE ISN=") + QString::number(f.isn["BRUNO"]));
    // Selecting BRUNO reloads his row; since it is gone, the window reports the user as not found.
    users->setCurrentRow(1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Lietotājs nav atrasts !!!")});

    // Memory of rights: empty memory is refused with the message.
    dialogs.clear();
    // Nothing was copied to memory in this test, so the paste is refused with a message.
    w.pasteRightsFromMemory();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Sākumā jāieliek kāda lietotāja tiesības atmiņā !!!")});
}

TEST(UsersWindow, SaveStoresThePasswordInTheStrongForm)
{
    UsersFixture f;
    testsupport::RecordingDialogs dialogs;
    core::TLietotajuTiesibas w(f.session, nullptr);
    auto *password = child<QLineEdit>(&w, "EdParole");
    auto *confirm = child<QLineEdit>(&w, "EdParoleAptiprin");
    auto *save = child<QPushButton>(&w, "btSaveUser");
    ASSERT_TRUE(password && confirm && save);
    ASSERT_EQ(w.currentUser()->isn, f.isn["ANNA"]);
    password->setText(QStringLiteral("Slepens1"));
    confirm->setText(QStringLiteral("Slepens1"));
    // No typed letters here: the boxes are filled with setText and the click goes straight to the
    // save.
    save->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    const QString stored = f.column(QStringLiteral("PASWORD"), f.isn["ANNA"]).toString();
    // Only the Argon2id form is written; passwordAccepted then checks the right and a wrong
    // password against it.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(core::passwordAccepted(stored, QStringLiteral("Slepens1")));
    EXPECT_FALSE(core::passwordAccepted(stored, QStringLiteral("Slepens2")));
}

TEST(UsersWindow, RightsMoveBetweenTheListsAndAreStored)
{
    UsersFixture f;
    testsupport::RecordingDialogs dialogs;
    core::TLietotajuTiesibas w(f.session, nullptr);
    auto *granted = child<QListWidget>(&w, "IzveletsList");
    auto *notGranted = child<QListWidget>(&w, "NeizveletsList");
    ASSERT_TRUE(granted && notGranted);
    EXPECT_EQ(granted->count(), 0);
    // ANNA starts with no rights, so all 25 catalogue captions are on the not-granted side.
    EXPECT_EQ(notGranted->count(), 25);
    const int anna = f.isn["ANNA"];

    select(notGranted,
           {QStringLiteral("Serviss-Rēķinu formu redaktors"), QStringLiteral("Dati-Apmaksas")});
    // The not-granted side's view box sets the flags the new rights get, here TFFF.
    child<QCheckBox>(&w, "NeizvSkatit")->setChecked(true);
    w.btAddRightsClick();
    // Code 10 is "Dati-Apmaksas" and code 18 is "Serviss-Rēķinu formu redaktors". The entries are
    // stored as 10_TFFF followed by 18_TFFF.
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), anna),
              QVariant(QStringLiteral("10_TFFF18_TFFF")));
    // Code 18 has two captions, so granting one shows both on the granted side, sorted.
    EXPECT_EQ(texts(granted),
              (QStringList{QStringLiteral("Dati-Apmaksas"),
                           QStringLiteral("Sar.-Lietotāju grupas"),
                           QStringLiteral("Serviss-Rēķinu formu redaktors")}));
    // The granted side's boxes show the flags of its current item.
    EXPECT_TRUE(child<QCheckBox>(&w, "IzvSkatit")->isChecked());

    // "Saglabāt iespējas" over several selected rights.
    select(granted, {QStringLiteral("Dati-Apmaksas"), QStringLiteral("Sar.-Lietotāju grupas")});
    child<QCheckBox>(&w, "IzvSkatit")->setChecked(true);
    child<QCheckBox>(&w, "IzvJauns")->setChecked(true);
    // The view box sets flag 1 and IzvJauns sets flag 3, giving TFTF for every selected right.
    // Both captions map to the codes 10 and 18.
    w.btSaveRightsClick();
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), anna),
              QVariant(QStringLiteral("10_TFTF18_TFTF")));

    // Removing one caption of code "18" removes both; memory copies to another user.
    w.copyRightsToMemory();
    select(granted, {QStringLiteral("Sar.-Lietotāju grupas")});
    // One caption of code 18 removes the code, so its other caption leaves the list too.
    w.btRemoveRightsClick();
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), anna), QVariant(QStringLiteral("10_TFTF")));
    EXPECT_EQ(texts(granted), QStringList{QStringLiteral("Dati-Apmaksas")});
    // Row 1 is BRUNO; pasting overwrites his rights with the memory and leaves ANNA's as they are.
    child<QListWidget>(&w, "LietotajiList")->setCurrentRow(1);
    w.pasteRightsFromMemory();
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), f.isn["BRUNO"]),
              QVariant(QStringLiteral("10_TFTF18_TFTF")));
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), anna), QVariant(QStringLiteral("10_TFTF")));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    w.resize(1100, 520);
    // Writes a picture of the resized window to a file; nothing in the test checks it.
    w.grab().save(QStringLiteral("/tmp/lietotajutiesibas.png"));
}

TEST(UsersWindow, PickerTicksAndReturnsTheKeys)
{
    UsersFixture f;
    core::TAgentuAtlaseUser picker(f.session, nullptr);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Partneru/darbinieku atlase"));
    auto *list = child<QListWidget>(&picker, "AgentList");
    ASSERT_TRUE(list);
    // Cleared so that no key is ticked when the picker is shown.
    picker.AgentKeyList.clear();
    picker.show();
    // Employees are listed by surname and first name, sorted, so ISN 6 comes before ISN 5.
    ASSERT_EQ(texts(list),
              (QStringList{QStringLiteral("Bērziņa Anna"), QStringLiteral("Ozols Jānis")}));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Checked);
    list->item(1)->setCheckState(Qt::Checked);
    child<QPushButton>(&picker, "btClose")->click();
    // "btClose" writes the ticked keys in list order, comma-joined, and hides the picker.
    EXPECT_EQ(picker.AgentKeyList, QStringLiteral("6,5"));
    EXPECT_FALSE(picker.isVisible());

    // Shown again: the keys ticked; the title bar's close keeps the list.
    picker.AgentKeyList = QStringLiteral("5");
    picker.show();
    // show() ticks exactly the keys in AgentKeyList, here only ISN 5 in row 1.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    list->item(0)->setCheckState(Qt::Checked);
    picker.grab().save(QStringLiteral("/tmp/agentuatlaseuser.png"));
    // close() from the title bar hides without writing, so the extra tick at row 0 is lost.
    picker.close();
    EXPECT_EQ(picker.AgentKeyList, QStringLiteral("5"));
}

// Another administrator took a right away and narrowed the employees ANNA sees while this window
// showed her: a right stored here keeps the other's change, and the user's save is refused.
TEST(UsersWindow, AnotherAdministratorsChangesAreNotWrittenOver)
{
    UsersFixture f;
    const int anna = f.isn["ANNA"];
    // Set before the window is built, so it shows ANNA with the rights 10 and 15.
    f.exec(fb::Sql("UPDATE N_USERS SET ISAGENTSLIST='5', IESPEJAS='10_TFFF15_TFFF' "
                   "WHERE ISN=")
           + QString::number(anna));
    f.tran().commitRetaining();
    testsupport::RecordingDialogs dialogs;
    core::TLietotajuTiesibas w(f.session, nullptr);
    w.show();
    auto *granted = child<QListWidget>(&w, "IzveletsList");
    auto *folder = child<QLineEdit>(&w, "edReportOut");
    auto *save = child<QPushButton>(&w, "btSaveUser");
    ASSERT_EQ(granted->count(), 2);
    // Another connection commits, narrowing ANNA to employee 6 and taking right 15 away; the
    // window still shows the earlier state.
    f.commitElsewhere(
            fb::Sql("UPDATE N_USERS SET ISAGENTSLIST='6', IESPEJAS='10_TFFF' WHERE ISN=:I"),
            {{QStringLiteral("I"), anna}});

    select(granted, {QStringLiteral("Dati-Apmaksas")});
    child<QCheckBox>(&w, "IzvSkatit")->setChecked(true);
    child<QCheckBox>(&w, "IzvKoriget")->setChecked(true);
    // The store writes onto the current row, so the result 10_TTFF lacks right 15, as the other
    // administrator left it.
    QTest::mouseClick(child<QPushButton>(&w, "btSaveRights"), Qt::LeftButton);
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), anna), QVariant(QStringLiteral("10_TTFF")));
    // After storing, the granted list is rebuilt from the row, so right 15 disappears from it.
    EXPECT_EQ(texts(granted), QStringList{QStringLiteral("Dati-Apmaksas")});

    QTest::keyClicks(folder, QStringLiteral("/tmp/atskaites"));
    // The user row changed since it was loaded, so the save is refused and nothing is written.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Šo ierakstu pa to laiku ir mainījusi cita darbstacija, "
                                         "tāpēc izmaiņas netika saglabātas. Ieraksts parādīts no "
                                         "jauna; pārbaudiet to un saglabājiet vēlreiz.")});
    EXPECT_EQ(f.column(QStringLiteral("ISAGENTSLIST"), anna), QVariant(QStringLiteral("6")));
    EXPECT_TRUE(f.column(QStringLiteral("REPORT_OUT"), anna).isNull());
    // Shown afresh: the other's employees, the folder typed here.
    EXPECT_EQ(w.agentKeyList(), QStringLiteral("6"));
    EXPECT_EQ(folder->text(), QStringLiteral("/tmp/atskaites"));
    // The second save is made on the reloaded record, so it goes through without a new message.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(f.column(QStringLiteral("ISAGENTSLIST"), anna), QVariant(QStringLiteral("6")));
    EXPECT_EQ(f.column(QStringLiteral("REPORT_OUT"), anna),
              QVariant(QStringLiteral("/tmp/atskaites")));

    // Deleted meanwhile: a right stored says so and the user is no longer shown.
    f.commitElsewhere(fb::Sql("DELETE FROM N_USERS WHERE ISN=:I"), {{QStringLiteral("I"), anna}});
    select(granted, {QStringLiteral("Dati-Apmaksas")});
    // The row no longer exists: the window reports it was deleted elsewhere and moves to another
    // user.
    QTest::mouseClick(child<QPushButton>(&w, "btSaveRights"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[1].startsWith(
            QStringLiteral("Šo ierakstu pa to laiku ir izdzēsusi cita darbstacija")))
            << dialogs.messages()[1].toStdString();
    EXPECT_EQ(f.count(QStringLiteral("N_USERS"), QStringLiteral("ISN=") + QString::number(anna)),
              0);
    EXPECT_NE(w.currentUser()->isn, anna);
}

// The window is made once and closing hides it: a password typed before "Aizvērt" is gone when it
// opens again, so what is typed then is the password stored.
TEST(UsersWindow, PasswordBoxesAreEmptyWheneverTheWindowOpens)
{
    UsersFixture f;
    testsupport::RecordingDialogs dialogs;
    core::TLietotajuTiesibas w(f.session, nullptr);
    auto *password = child<QLineEdit>(&w, "EdParole");
    auto *confirm = child<QLineEdit>(&w, "EdParoleAptiprin");
    ASSERT_TRUE(password && confirm);
    w.show();
    QTest::keyClicks(password, QStringLiteral("Slepens1"));
    QTest::keyClicks(confirm, QStringLiteral("Slepens1"));
    // "Aizvērt" hides the window without destroying it, so the same widgets are reused.
    QTest::mouseClick(child<QPushButton>(&w, "btClose"), Qt::LeftButton);
    ASSERT_FALSE(w.isVisible());

    // Showing the window again empties both password boxes.
    w.show();
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(confirm->text().isEmpty());
    QTest::keyClicks(password, QStringLiteral("Jauns2"));
    QTest::keyClicks(confirm, QStringLiteral("Jauns2"));
    QTest::mouseClick(child<QPushButton>(&w, "btSaveUser"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    const QString stored = f.column(QStringLiteral("PASWORD"), f.isn["ANNA"]).toString();
    EXPECT_TRUE(core::passwordAccepted(stored, QStringLiteral("Jauns2")));
}

// ANNA is the only one who may open the users window: the window refuses, saying why, to delete
// her or take that right from her, and shows her rights as they stay.
TEST(UsersWindow, TheLastAdministratorIsKept)
{
    UsersFixture f;
    // ANNA alone holds right 13; the other users' rights are NULL.
    f.exec(fb::Sql("UPDATE N_USERS SET IESPEJAS='10_TFFF13_TFFF' WHERE ISN=")
           + QString::number(f.isn["ANNA"]));
    f.tran().commitRetaining();
    testsupport::RecordingDialogs dialogs;
    core::TLietotajuTiesibas w(f.session, nullptr);
    w.show();
    ASSERT_EQ(w.currentUser()->isn, f.isn["ANNA"]);
    auto *granted = child<QListWidget>(&w, "IzveletsList");
    const QString users = QStringLiteral("Serviss-Lietotāju tiesības");
    const QString why = QStringLiteral(
            ": tas ir vienīgais lietotājs ar tiesībām \"Serviss-Lietotāju tiesības\", bez tām "
            "neviens nevarēs pārvaldīt lietotājus.\nVispirms piešķiriet tās citam lietotājam.");
    const QVariant rights(QStringLiteral("10_TFFF13_TFFF"));

    select(granted, {users});
    QTest::mouseClick(child<QPushButton>(&w, "btRemoveRights"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Šīs tiesības nevar atņemt") + why});
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), f.isn["ANNA"]), rights);
    EXPECT_TRUE(texts(granted).contains(users));

    dialogs.clear();
    // Makes that caption current so the flag boxes show its flags, then select leaves it the only
    // selection.
    granted->setCurrentRow(int(texts(granted).indexOf(users)));
    select(granted, {users});
    auto *view = child<QCheckBox>(&w, "IzvSkatit");
    ASSERT_TRUE(view->isChecked());
    // Unticking view would take the right away, since view is the flag that grants it.
    QTest::mouseClick(view, Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&w, "btSaveRights"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Šīs tiesības nevar atņemt") + why});
    EXPECT_EQ(f.column(QStringLiteral("IESPEJAS"), f.isn["ANNA"]), rights);
    // After the refusal the box is set back to the stored flag.
    EXPECT_TRUE(view->isChecked()) << "the box shows the flag as stored";

    dialogs.clear();
    // Yes is preset so the delete passes the question and reaches the last-holder check.
    dialogs.answerYes();
    QTest::mouseClick(child<QPushButton>(&w, "btDeleteUser"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Lietotāju nevar dzēst") + why});
    EXPECT_EQ(f.count(QStringLiteral("N_USERS"),
                      QStringLiteral("ISN=") + QString::number(f.isn["ANNA"])),
              1);
}
