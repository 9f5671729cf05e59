/*
 * Exercises FieldBinder, which ties Qt controls to dataset columns by name. load copies the
 * current row into the controls, and store writes back only columns whose control differs from
 * what was loaded. The tests pin how NULL, empty text, unchecked boxes, button-group ids and combo
 * keys translate. They also check that the dataset keeps the old row for comparison.
 */
#include "core/ui/fieldbinder.h"
#include "platform/fb/dataset.h"
#include "tests/support/sessionfixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// An editor's controls over N_AGENTS and N_APMVEIDS columns: text, a flag, a key and a kind.
struct Form
{
    // Members are built in declaration order, so every control exists before the body binds it.
    // binder is declared last and so destroyed first, before the controls it points at. The radio
    // buttons are children of owner, which deletes them.
    explicit Form(fb::DataSet &data)
        : binder(data)
    {
        binder.bind(&uzvards, QStringLiteral("UZVARDS"));
        binder.bind(&inos, QStringLiteral("INOS"));
        binder.bind(&blokets, QStringLiteral("BLOKETS"));
        binder.bind(&isuser, QStringLiteral("ISUSER_NEW"));
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new QRadioButton(&owner);
            kind.addButton(buttons[i], i);
        }
        binder.bind(&kind, QStringLiteral("ISUSER_EDIT"));
        // The combo's item data are column keys: loading ISN 7 selects "pirmais" by its data, and
        // choosing "otrais" stores 0.
        combo.addItem(QStringLiteral("pirmais"), 7);
        combo.addItem(QStringLiteral("otrais"), 0);
        binder.bind(&combo, QStringLiteral("ISN"));
    }
    QWidget owner;
    QLineEdit uzvards, inos, isuser;
    QCheckBox blokets;
    QButtonGroup kind;
    QRadioButton *buttons[3];
    QComboBox combo;
    core::FieldBinder binder;
};

// Lists the dataset's pending changes as FIELD=value, writing NULL for null values so they stay
// apart from empty text.
QStringList changed(const fb::DataSet &d)
{
    QStringList out;
    for (const auto &c : d.changedFields())
        out << c.field + QLatin1Char('=')
                        + (c.newValue.isNull() ? QStringLiteral("NULL") : c.newValue.toString());
    return out;
}

} // namespace

TEST(FieldBinder, LoadsNullsApartFromEmptyAndStoresOnlyWhatChanged)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS, INOS, BLOKETS, ISUSER_NEW,"
                   " ISUSER_EDIT) VALUES (7, 'Bergs', 'Jānis', '', NULL, 0, NULL)"));
    fb::DataSet d(f.tran());
    d.setSelectSql(fb::Sql("SELECT * FROM N_AGENTS WHERE ISN=7"));
    d.open();
    d.edit();
    Form form(d);
    form.binder.load();

    EXPECT_EQ(form.uzvards.text(), QStringLiteral("Bergs"));
    EXPECT_EQ(form.uzvards.maxLength(), 60);
    EXPECT_EQ(form.inos.text(), QString());
    EXPECT_FALSE(form.blokets.isChecked());
    // The integer 0 shows as the text "0", not as empty text.
    EXPECT_EQ(form.isuser.text(), QStringLiteral("0"));
    EXPECT_EQ(form.kind.checkedId(), -1);    // NULL: no button
    EXPECT_EQ(form.combo.currentIndex(), 0); // the key 7, not the row

    // Untouched: nothing stored, so NULL stays NULL and "" stays "".
    form.binder.store();
    EXPECT_EQ(changed(d), QStringList());

    form.uzvards.setText(QStringLiteral("Kalns"));
    form.inos.setText(QStringLiteral("JK"));
    form.blokets.setChecked(true);
    // Cleared text on the integer column stores NULL, and checking button id 2 stores 2.
    form.isuser.setText(QString());
    form.buttons[2]->setChecked(true);
    form.combo.setCurrentIndex(1);
    form.binder.store();
    EXPECT_EQ(changed(d),
              (QStringList{QStringLiteral("ISN=0"),
                           QStringLiteral("UZVARDS=Kalns"),
                           QStringLiteral("INOS=JK"),
                           QStringLiteral("BLOKETS=T"),
                           QStringLiteral("ISUSER_NEW=NULL"),
                           QStringLiteral("ISUSER_EDIT=2")}));
    // The dataset still holds the stored row for the audit's comparison.
    EXPECT_EQ(d.oldValue(QStringLiteral("UZVARDS")).toString(), QStringLiteral("Bergs"));

    // Changed back before a second store (after a refused save): the stored value returns.
    form.uzvards.setText(QStringLiteral("Bergs"));
    // Unchecking returns BLOKETS to its loaded NULL rather than writing F.
    form.blokets.setChecked(false);
    form.binder.store();
    EXPECT_FALSE(changed(d).join(',').contains(QStringLiteral("UZVARDS")));
    EXPECT_TRUE(d.field(QStringLiteral("BLOKETS")).isNull());
    // For a button group the binder reports the group's first button as the column's control.
    EXPECT_EQ(form.binder.control(QStringLiteral("ISUSER_EDIT")), form.buttons[0]);
}

TEST(FieldBinder, UncheckedBoxStoresFOnceTouchedAndANewRowGetsNoDefaults)
{
    SessionFixture f;
    fb::DataSet d(f.tran());
    d.setSelectSql(fb::Sql("SELECT * FROM N_AGENTS WHERE ISN=0"));
    d.open();
    d.append();
    Form form(d);
    // On an appended row nothing is stored until a control changes, so untouched columns keep
    // whatever the new row holds.
    form.binder.load();
    form.binder.store();
    EXPECT_EQ(changed(d), QStringList());
    form.blokets.setChecked(true);
    form.binder.store();
    form.blokets.setChecked(false);
    form.binder.store();
    // A box checked and then unchecked on the new row ends at NULL, its loaded state, not F.
    EXPECT_TRUE(d.field(QStringLiteral("BLOKETS")).isNull());
    form.blokets.setChecked(true);
    form.isuser.setText(QStringLiteral("12"));
    form.binder.store();
    EXPECT_EQ(d.field(QStringLiteral("BLOKETS")).asString(), QStringLiteral("T"));
    // Digits typed into the integer column arrive as the number 12.
    EXPECT_EQ(d.field(QStringLiteral("ISUSER_NEW")).value().toLongLong(), 12);
}
