/*
 * Tests the extra-account string helpers and the two client-editor dialogs built on client fields.
 * Extra accounts live in one string of "|bankKey:account|" entries, which the free functions
 * parse, extend, shrink and check without any widget. The dialog tests seed banks, users and a
 * client through ExtrasFixture, open the editor on that row, and drive a dialog's buttons and
 * lists. Each then checks the editor's field after the dialog closes and the column stored after
 * the editor saves.
 */
#include "core/session/passwords.h"
#include "platform/codec.h"
#include "reference/clients/clientextras.h"
#include "reference/clients/klientedit.h"
#include "reference/clients/lietotajuatlase.h"
#include "reference/clients/papildkonti.h"
#include "tests/reference/clients/clientsfixture.h"
#include "tests/support/typing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace reference;

TEST(ExtraAccounts, EntriesAddRemoveAndHold)
{
    // Each entry carries its own pair of bars, so two entries meet as "||" rather than sharing one
    // separator.
    const QString two = QStringLiteral("|3:LV11||5:LV22|");
    const QList<ExtraAccount> entries = extraAccountEntries(two);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].bankKey, 3);
    EXPECT_EQ(entries[1].account, QStringLiteral("LV22"));
    // Removal is by index: the remaining entry keeps its bars, removing the only entry gives an
    // empty string, and index 2 of two entries returns the string unchanged.
    EXPECT_EQ(removeExtraAccount(two, 1), QStringLiteral("|3:LV11|"));
    EXPECT_EQ(removeExtraAccount(two, 0), QStringLiteral("|5:LV22|"));
    EXPECT_EQ(removeExtraAccount(QStringLiteral("|3:LV11|"), 0), QString());
    EXPECT_EQ(removeExtraAccount(two, 2), two);

    // The first ":" splits: an account may hold ":".
    const QList<ExtraAccount> colon = extraAccountEntries(QStringLiteral("|7:LV:33|"));
    ASSERT_EQ(colon.size(), 1);
    EXPECT_EQ(colon[0].bankKey, 7);
    EXPECT_EQ(colon[0].account, QStringLiteral("LV:33"));
    // A bank key that is not a number parses as 0, but the entry is still kept with its account.
    const QList<ExtraAccount> damaged = extraAccountEntries(QStringLiteral("|x:LV|"));
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged[0].bankKey, 0);
    EXPECT_EQ(damaged[0].account, QStringLiteral("LV"));
    EXPECT_TRUE(extraAccountEntries(QString()).isEmpty());

    // Adding appends a framed entry even if the same account is already present; an account
    // holding "|" would break the framing, so the string comes back unchanged.
    EXPECT_EQ(addExtraAccount(QString(), 1, QStringLiteral("acct")), QStringLiteral("|1:acct|"));
    EXPECT_EQ(addExtraAccount(two, 1, QStringLiteral("LV11")), two + QStringLiteral("|1:LV11|"));
    EXPECT_EQ(addExtraAccount(two, 1, QStringLiteral("A|B")), two);
    EXPECT_FALSE(isStorableExtraAccount(QStringLiteral("A|B")));
    // holdsExtraAccount compares whole accounts, so "LV2" does not match inside "LV22".
    EXPECT_TRUE(holdsExtraAccount(two, QStringLiteral("LV22")));
    EXPECT_FALSE(holdsExtraAccount(two, QStringLiteral("LV2")));
    // The list line is fixed width: the bank name padded to a column, then "| ", then the account
    // padded in turn.
    EXPECT_EQ(extraAccountLine(QStringLiteral("Banka"), QStringLiteral("LV11")),
              QStringLiteral("Banka                          | LV11           "));
}

namespace {

struct ExtrasFixture : ClientsFixture
{
    // Inserts a bank with the given name and returns the ISN the database generated for it.
    int bank(const QString &name)
    {
        fb::Query q(tran(), fb::Sql("INSERT INTO N_BANKA (GNOS) VALUES (:G) RETURNING ISN"));
        q.exec({{QStringLiteral("G"), name}});
        return q.field(0).asInt();
    }
    // Users refer to group 1, so the group is created once if absent; the stored name is converted
    // to Windows-1257 and scrambled, as the session reads user names.
    void user(const QString &name)
    {
        if (count(QStringLiteral("N_USERGROUP"), QStringLiteral("ISN=1")) == 0)
            exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
        exec(fb::Sql("INSERT INTO N_USERS (GNOS, ISUSERGROUP) VALUES (:G, 1)"),
             {{QStringLiteral("G"), core::ScrambleUserName(platform::toWin1257(name))}});
    }
    // Reads one column of a client row back from the database; the column name is joined into the
    // SQL text, so only fixed column names are passed.
    QString stored(int isn, const QString &column)
    {
        return scalar(fb::Sql("SELECT ") + column + QStringLiteral(" FROM N_KLIENTS WHERE ISN=:I"),
                      {{QStringLiteral("I"), isn}})
                .toString();
    }
};

// Hiding before setEditIsn and showing again makes each test work on a freshly shown editor for
// that row.
void open(Tn_klientEdit &w, int isn)
{
    w.hide();
    w.setEditIsn(isn);
    w.show();
}

} // namespace

// Before an account is added, in order, each naming the box it focuses.
TEST(ExtraAccounts, AddRefusesNoBankNoAccountAndOneThatCannotBeStored)
{
    // Each case gives the chosen bank (nullopt for none), the account text, the expected refusal
    // message (empty when the account is accepted) and the object name of the box the refusal
    // focuses.
    const struct
    {
        std::optional<int> bank;
        const char *account;
        const char *message; // empty: added
        const char *field;
    } cases[] = {
            {std::nullopt, "LV11", "Nav izvēlēta banka !!!", "cmbN_BANKA"},
            {std::nullopt, "", "Nav izvēlēta banka !!!", "cmbN_BANKA"},
            {3, "", "Nav ievadīts konts !!!", "edKonts"},
            {3, "LV|11", "Nav korekts konts !!!", "edKonts"},
            {3, "|", "Nav korekts konts !!!", "edKonts"},
            {3, "LV11", "", ""},
            {0, " ", "", ""},
    };
    // checkExtraAccount returns an optional refusal, empty when the entry may be added.
    for (const auto &c : cases) {
        const auto refusal = checkExtraAccount(c.bank, QString::fromUtf8(c.account));
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message))
                << c.account;
        EXPECT_EQ(refusal ? refusal->field : QString(), QLatin1String(c.field)) << c.account;
    }
}

TEST(ExtraAccounts, DialogShowsAddsDeletesAndTheSaveStoresIt)
{
    ExtrasFixture f;
    const int b3 = f.bank(QStringLiteral("Trešā"));
    const int b5 = f.bank(QStringLiteral("Piektā"));
    const int client = f.addClient(QStringLiteral("Klients"));
    // The third entry has the unparsable key "x"; the dialog still lists it, with an empty bank
    // name.
    f.exec(fb::Sql("UPDATE N_KLIENTS SET PAPILDKONTI=:P WHERE ISN=:I"),
           {{QStringLiteral("P"), QStringLiteral("|%1:LV11||%2:LV22||x:LV|").arg(b3).arg(b5)},
            {QStringLiteral("I"), client}});
    Tn_klientEdit w(f.session, nullptr);
    open(w, client);
    TPapildkonti *d = w.extraAccountsDialog();
    d->show();
    ASSERT_EQ(d->shKontiList->count(), 3);
    EXPECT_EQ(d->shKontiList->item(0)->text(),
              extraAccountLine(QStringLiteral("Trešā"), QStringLiteral("LV11")));
    EXPECT_EQ(d->shKontiList->item(1)->text(),
              extraAccountLine(QStringLiteral("Piektā"), QStringLiteral("LV22")));
    EXPECT_EQ(d->shKontiList->item(2)->text(), extraAccountLine(QString(), QStringLiteral("LV")));
    // The bank box starts on key 1, which is why the entry added below is stored as "1:acct".
    EXPECT_EQ(d->cmbN_BANKA->currentData().toInt(), 1);

    // Delete with no row chosen, add with no account, then add with "|": each only records its
    // message, in that order, and the list keeps its three rows.
    d->btDzestAdresi->click();
    d->btPievienotAdresi->click();
    d->edKonts->setText(QStringLiteral("A|B"));
    d->btPievienotAdresi->click();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList({QStringLiteral("Nav datu ko dzēst !!!"),
                           QStringLiteral("Nav ievadīts konts !!!"),
                           QStringLiteral("Nav korekts konts !!!")}));
    d->edKonts->setText(QStringLiteral("acct"));
    d->btPievienotAdresi->click();
    ASSERT_EQ(d->shKontiList->count(), 4);
    EXPECT_EQ(d->shKontiList->item(3)->text(),
              extraAccountLine(QStringLiteral("Nav noteikts"), QStringLiteral("acct")));
    // Row 1 is deleted twice: first the second entry, then the damaged entry that moved up into
    // row 1, leaving the first entry and the one just added.
    d->shKontiList->setCurrentRow(1);
    d->btDzestAdresi->click();
    d->shKontiList->setCurrentRow(1);
    d->btDzestAdresi->click();
    // Closing writes the list back into the editor's PAPILDKONTI field, and the save button then
    // stores that value in the client row.
    d->btClose->click();
    EXPECT_EQ(w.editor().data().field(QStringLiteral("PAPILDKONTI")).asString(),
              QStringLiteral("|%1:LV11||1:acct|").arg(b3));
    w.saveButton()->click();
    EXPECT_EQ(f.stored(client, QStringLiteral("PAPILDKONTI")),
              QStringLiteral("|%1:LV11||1:acct|").arg(b3));
}

// An account with a character the database cannot hold is refused, not added with a substitute.
TEST(ExtraAccounts, AnAccountTheDatabaseCannotHoldIsRefusedNamingTheBox)
{
    ExtrasFixture f;
    const int client = f.addClient(QStringLiteral("Klients"));
    Tn_klientEdit w(f.session, nullptr);
    open(w, client);
    TPapildkonti *d = w.extraAccountsDialog();
    d->show();
    // typeText enters the text as key events; "№" has no Windows-1257 code, so the add is refused
    // with a message naming the box and the character.
    testsupport::typeText(d->edKonts, QStringLiteral("LV№11"));
    d->btPievienotAdresi->click();
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{QStringLiteral("Laukā \"Konts\" ir rakstzīmes, kuru nav Baltijas kodu "
                                         "tabulā (Windows-1257): № !!!")});
    // Nothing is added and the typed text stays in the box for correction.
    EXPECT_EQ(d->shKontiList->count(), 0);
    EXPECT_EQ(d->edKonts->text(), QStringLiteral("LV№11"));
}

TEST(AllowedUsers, TickedNamesOnlyThroughCloseButton)
{
    ExtrasFixture f;
    f.user(QStringLiteral("ANNA"));
    f.user(QStringLiteral("JĀNIS"));
    f.user(QStringLiteral("PĒTERIS"));
    const int client = f.addClient(QStringLiteral("Klients"));
    // The stored list is comma-terminated, and one of its names has no user row, so the dialog
    // lists only the three users and ticks only the one named.
    f.exec(fb::Sql("UPDATE N_KLIENTS SET ATLAUTIELIETOTAJI='JĀNIS,VECAIS,' WHERE ISN=:I"),
           {{QStringLiteral("I"), client}});
    Tn_klientEdit w(f.session, nullptr);
    open(w, client);
    TLietotajuAtlasePieKlienta *d = w.allowedUsersDialog();
    d->show();
    ASSERT_EQ(d->chkAtlasAgenti->count(), 3);
    QStringList ticked;
    for (int i = 0; i < 3; ++i)
        if (d->chkAtlasAgenti->item(i)->checkState() == Qt::Checked)
            ticked << d->chkAtlasAgenti->item(i)->text();
    EXPECT_EQ(ticked, QStringList{QStringLiteral("JĀNIS")});
    // The close box changes nothing.
    for (int i = 0; i < 3; ++i)
        d->chkAtlasAgenti->item(i)->setCheckState(Qt::Checked);
    // reject stands for the window's close box: it leaves the editor field as it was, including
    // the name without a user row.
    d->reject();
    EXPECT_EQ(w.editor().data().field(QStringLiteral("ATLAUTIELIETOTAJI")).asString(),
              QStringLiteral("JĀNIS,VECAIS,"));
    // Reopening shows the ticks from the unchanged field; the other two users are then ticked and
    // the named one cleared.
    d->show();
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QListWidgetItem *item = d->chkAtlasAgenti->item(i);
        const bool tick = item->text() != QStringLiteral("JĀNIS");
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        if (tick)
            names << item->text();
    }
    // The close button writes the ticked names joined by commas with a trailing comma; the name
    // without a user row, never listed, is dropped.
    d->btClose->click();
    const QString expected = names.join(QLatin1Char(',')) + QLatin1Char(',');
    EXPECT_EQ(names.size(), 2);
    w.saveButton()->click();
    EXPECT_EQ(f.stored(client, QStringLiteral("ATLAUTIELIETOTAJI")), expected);
}
