/*
 * Checks that text typed into a box which the Windows-1257 code page cannot hold is refused, and
 * that the refusal names the box by the caption the user sees and lists the characters. The first
 * test builds one window with each way a box gets its caption and runs core::typedTextRefusal over
 * the whole window. The second binds line edits to a dataset row through core::FieldBinder and
 * checks that a refused text makes store throw with the row untouched. Typing goes through
 * testsupport::typeText, and both tests build the expected message with refusalText, so they share
 * one wording.
 */
#include "core/ui/fieldbinder.h"
#include "core/ui/refusals.h"
#include "platform/fb/dataset.h"
#include "tests/support/sessionfixture.h"
#include "tests/support/typing.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds the expected message: the caption goes in quotes, and the refused characters follow the
// colon as the caller passes them, space-separated.
QString refusalText(const QString &caption, const QString &chars)
{
    return QStringLiteral("Laukā \"%1\" ir rakstzīmes, kuru nav Baltijas kodu tabulā "
                          "(Windows-1257): %2 !!!")
            .arg(caption, chars);
}

// A window with every kind of box the editors lay out, each told by its caption as the user
// sees it.
struct Boxes
{
    // Each box takes its caption a different way: the label in the grid cell to its left, a tool
    // button's text, a form row label, a buddy label, or a group box title. The last box has none,
    // and the test expects its object name in its place.
    Boxes()
    {
        auto *outer = new QVBoxLayout(&window);
        auto *grid = new QGridLayout;
        outer->addLayout(grid);
        grid->addWidget(new QLabel(QStringLiteral("Nosaukums:"), &window), 0, 0);
        grid->addWidget(named(new QLineEdit(&window), "GNOS"), 0, 1);
        auto *picker = new QToolButton(&window);
        picker->setText(QStringLiteral("Klients"));
        grid->addWidget(picker, 1, 0);
        // Made editable so the combo has a line edit that the test can type into.
        auto *client = named(new QComboBox(&window), "cmbKlients");
        client->setEditable(true);
        grid->addWidget(client, 1, 1);
        auto *form = new QFormLayout;
        outer->addLayout(form);
        // The expected caption is "Kods", so the '&' mnemonic marker must not appear in the
        // refusal.
        form->addRow(QStringLiteral("&Kods"), named(new QLineEdit(&window), "IDKODS"));
        auto *buddy = new QLabel(QStringLiteral("Adrese"), &window);
        auto *address = named(new QLineEdit(&window), "ADRESE");
        buddy->setBuddy(address);
        outer->addWidget(buddy);
        outer->addWidget(address);
        auto *group = new QGroupBox(QStringLiteral("Darba apraksts"), &window);
        auto *inGroup = new QVBoxLayout(group);
        inGroup->addWidget(named(new QPlainTextEdit(group), "TXT_REKINA"));
        outer->addWidget(group);
        outer->addWidget(named(new QLineEdit(&window), "BEZ_NOSAUKUMA"));
    }
    // Sets the object name that the test finds the box by and that the refusal reports as its
    // field. It returns the same pointer so the box can be built inline inside addWidget or
    // addRow.
    template<typename W>
    static W *named(W *w, const char *name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    // Every box has this window as a parent, directly or through the group box, so destroying a
    // Boxes frees them all.
    QWidget window;
};

} // namespace

// Whatever box the text was typed into, the refusal names it as the user knows it and lists each
// character the code page lacks once; text the code page holds passes.
TEST(TypedText, TheBoxAndTheCharactersAreNamed)
{
    // Each case types into one box of a fresh window and gives the caption and character list the
    // refusal must show.
    const struct
    {
        const char *box;
        QString typed;
        QString caption; // empty: nothing refused
        // Each refused character appears once, in order of first appearance. "Иванов" has в twice
        // and gives "И в а н о"; the invisible U+200B is written as its code point.
        QString chars;
    } cases[] = {
            {"GNOS",
             QStringLiteral("Иванов"),
             QStringLiteral("Nosaukums"),
             QStringLiteral("И в а н о")},
            {"cmbKlients",
             QStringLiteral("SIA Ωmega"),
             QStringLiteral("Klients"),
             QStringLiteral("Ω")},
            {"IDKODS", QStringLiteral("Ж1"), QStringLiteral("Kods"), QStringLiteral("Ж")},
            {"ADRESE",
             QStringLiteral("Rīga, Ελλάδα"),
             QStringLiteral("Adrese"),
             QStringLiteral("Ε λ ά δ α")},
            {"TXT_REKINA",
             QStringLiteral("Konsultācija\u00a0— Пётр"),
             QStringLiteral("Darba apraksts"),
             QStringLiteral("П ё т р")},
            {"BEZ_NOSAUKUMA",
             QStringLiteral("a\u200bb"),
             QStringLiteral("BEZ_NOSAUKUMA"),
             QStringLiteral("U+200B")},
            {"GNOS", QStringLiteral("Jānis Bērziņš & Ko „Ābele“ €"), {}, {}},
    };
    // A new window for each case, so text from one case is never in a box that a later case looks
    // at.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        Boxes b;
        QWidget *box = b.window.findChild<QWidget *>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        QWidget *typedInto = box;
        // A combo is typed into through its line edit, but the refusal must still name the combo
        // itself.
        if (auto *combo = qobject_cast<QComboBox *>(box))
            typedInto = combo->lineEdit();
        testsupport::typeText(typedInto, c.typed);
        // The check runs over the whole window, so it must find the one box that holds text among
        // all the empty ones.
        const auto refusal = core::typedTextRefusal(&b.window);
        // The last case holds Latvian letters, low and high quotes and the euro sign, all of which
        // the code page holds, so no refusal is expected.
        if (c.caption.isEmpty()) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, refusalText(c.caption, c.chars));
        EXPECT_EQ(refusal->field, QString::fromLatin1(c.box));
    }
}

// A bound text box is refused by the binder's own check and its store, so that nothing of it
// reaches the row; a box the user did not change is left to its stored text.
TEST(TypedText, TheBinderRefusesAndStoresNothing)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS) VALUES (7, 'Bergs', 'Jānis')"));
    fb::DataSet d(f.tran());
    d.setSelectSql(fb::Sql("SELECT * FROM N_AGENTS WHERE ISN=7"));
    d.open();
    // Puts the row in edit mode, so a store that went through would show up in changedFields.
    d.edit();
    QWidget window;
    auto *layout = new QFormLayout(&window);
    auto *uzvards = new QLineEdit(&window);
    auto *vards = new QLineEdit(&window);
    layout->addRow(QStringLiteral("Uzvārds"), uzvards);
    layout->addRow(QStringLiteral("Vārds"), vards);
    core::FieldBinder binder(d);
    binder.bind(uzvards, QStringLiteral("UZVARDS"));
    binder.bind(vards, QStringLiteral("VARDS"));
    // Copies the stored values into the boxes. Both fit the code page, so nothing is refused
    // before typing.
    binder.load();
    EXPECT_FALSE(binder.refusal().has_value());
    // Cleared first, so the box holds only the Cyrillic text and all five letters are listed.
    uzvards->clear();
    testsupport::typeText(uzvards, QStringLiteral("Бергс"));
    const auto refusal = binder.refusal();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal,
              (core::Refusal{refusalText(QStringLiteral("Uzvārds"), QStringLiteral("Б е р г с")),
                             QStringLiteral("UZVARDS")}));
    // The store must throw, and the checks after it show that neither field reached the dataset,
    // not even the untouched VARDS.
    EXPECT_THROW(binder.store(), platform::Error);
    EXPECT_TRUE(d.changedFields().isEmpty());
    EXPECT_EQ(d.field(QStringLiteral("UZVARDS")).asString(), QStringLiteral("Bergs"));
}
