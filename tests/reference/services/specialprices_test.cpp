/*
 * Tests special client prices for a service. It covers parsing the typed value under different
 * locales, storing and deleting rows through the store functions, and the catalogue window's
 * special-prices page with its buttons, client picker and rights. Window tests open the
 * single-instance catalogue window through the window registry, with a plain widget as caller.
 * TearDown empties both window registrations and deletes the windows. Rows are read back from
 * O_SPECCENAS as pipe-separated text, so a whole set compares in one assertion.
 */
#include "core/session/rights.h"
#include "core/ui/singleinstance.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "reference/clients/klientssaraksts.h"
#include "reference/services/n_prece.h"
#include "reference/services/specialpriceinputs.h"
#include "reference/services/specialprices.h"
#include "tests/reference/services/servicesfixture.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/officerows.h"

#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace reference;

namespace {

struct SpecialPrices : ::testing::Test, ServicesFixture
{
    int addClient(const QString &name)
    {
        // The client is committed at once so that windows and store calls see it.
        const int isn = testsupport::addClient(tran(), {.name = name});
        tran().commitRetaining();
        return isn;
    }
    // The rows of a client and service as "FLAG|CENA|ATLAIDE|DAT_NO|DAT_LIDZ".
    QStringList rows(const QString &where)
    {
        // where is appended as SQL text, and ordering by ISN lists the rows in insert order.
        fb::Query q(tran(),
                    fb::Sql("SELECT FLAG, CENA, ATLAIDE, DAT_NO, DAT_LIDZ FROM O_SPECCENAS "
                            "WHERE ")
                            + where + QStringLiteral(" ORDER BY ISN"));
        QStringList out;
        // Dates print with their time part, so any stored time would show. The tests expect 00:00.
        for (const fb::Query &r : q.rows())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(r.field(0).asInt())
                            .arg(r.field(1).asDouble())
                            .arg(r.field(2).asDouble())
                            .arg(r.field(3).asDateTime().toString(
                                    QStringLiteral("dd.MM.yyyy HH:mm")))
                            .arg(r.field(4).asDateTime().toString(
                                    QStringLiteral("dd.MM.yyyy HH:mm")));
        return out;
    }
};

} // namespace

TEST(SpecialPriceValue, NumbersInEitherSeparatorZeroAndGarbageRefused)
{
    const QString none = QStringLiteral("Nav ievadīta cena/atlaide !!!");
    const QString bad = QStringLiteral("Nav korekta cena/atlaide !!!");
    const QString range = QStringLiteral(
            "Nekorekta summa: tai jābūt no -9 999 999 999 999,99 līdz 9 999 999 999 999,99 !!!");
    // The default locale is saved here and restored after the loop, because every case changes it.
    const QLocale before;
    struct Case
    {
        QLocale::Language language;
        QString text;
        double value;
        QString refusal;
    };
    // Under English a comma is refused. Under Latvian both comma and dot work as the decimal
    // separator. Zero in any form gets the no-value message, which differs from the message for
    // garbage.
    const Case cases[] = {
            {QLocale::English, QStringLiteral("45"), 45, {}},
            {QLocale::English, QStringLiteral(" -10 "), -10, {}},
            {QLocale::English, QStringLiteral("12.5"), 12.5, {}},
            {QLocale::English, QStringLiteral("1,5"), 0, bad},
            {QLocale::English, QStringLiteral("1,234.5"), 0, bad},
            {QLocale::English, QStringLiteral("0"), 0, none},
            {QLocale::English, QStringLiteral("0.00"), 0, none},
            {QLocale::English, QStringLiteral("abc"), 0, bad},
            {QLocale::English, QString(), 0, bad},
            {QLocale::English, QStringLiteral("nan"), 0, bad},
            {QLocale::Latvian, QStringLiteral("12,5"), 12.5, {}},
            {QLocale::Latvian, QStringLiteral("12.5"), 12.5, {}},
            {QLocale::Latvian, QStringLiteral("1.2,5"), 0, bad},
            {QLocale::Latvian, QStringLiteral("0,0"), 0, none},
            {QLocale::English, QStringLiteral("inf"), 0, bad},
            {QLocale::English, QStringLiteral("1e308"), 0, range},
            {QLocale::English, QString(30, QLatin1Char('9')), 0, range},
            {QLocale::English, QString(400, QLatin1Char('9')), 0, bad},
            {QLocale::Latvian, QStringLiteral("9999999999999,99"), 9999999999999.99, {}},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(c.language));
        // The second argument names the field that a refusal is attached to.
        const SpecialValue v = readSpecialValue(c.text, QStringLiteral("edCena"));
        EXPECT_EQ(v.refusal ? v.refusal->message : QString(), c.refusal) << c.text.toStdString();
        EXPECT_EQ(v.refusal ? v.refusal->field : QString(),
                  c.refusal.isEmpty() ? QString() : QStringLiteral("edCena"))
                << c.text.toStdString();
        // A refused value reads as 0.
        EXPECT_DOUBLE_EQ(v.value, c.value) << c.text.toStdString();
    }
    QLocale::setDefault(before);
}

TEST_F(SpecialPrices, PriceAndDiscountRowsDatesWithoutTimeAndDeletesCommittedOneByOne)
{
    const int g = addGroup(QStringLiteral("G"));
    const int s = addService(g, QStringLiteral("Konsultācija"));
    const int c = addClient(QStringLiteral("Alfa"));
    const QDate from(2026, 3, 1), to(2026, 2, 1); // a reversed period is stored as it is
    // The fourth argument is the end date and the fifth the start: the variable named to ends up
    // in DAT_LIDZ.
    AddSpecialPrice(session, s, c, to, from, SpecialKind::Price, 45);
    AddSpecialPrice(session, s, c, to, from, SpecialKind::Discount, -10);
    // A price row has FLAG 1 and fills CENA. A discount row has FLAG 2 and fills ATLAIDE. The
    // other column stays 0.
    EXPECT_EQ(rows(QStringLiteral("ISKLIENTS=%1").arg(c)),
              (QStringList{QStringLiteral("1|45|0|01.03.2026 00:00|01.02.2026 00:00"),
                           QStringLiteral("2|0|-10|01.03.2026 00:00|01.02.2026 00:00")}));
    EXPECT_EQ(committed(fb::Sql("SELECT COUNT(*) FROM O_SPECCENAS")).toInt(), 2);

    QList<int> keys;
    fb::Query q(tran(), fb::Sql("SELECT ISN FROM O_SPECCENAS ORDER BY ISN"));
    for (const fb::Query &r : q.rows())
        keys << r.field(0).asInt();
    // deleteSpecialPrices takes row keys. After the call, no row remains.
    deleteSpecialPrices(session, keys);
    EXPECT_EQ(committed(fb::Sql("SELECT COUNT(*) FROM O_SPECCENAS")).toInt(), 0);
}

namespace {

struct CataloguePricesPage : SpecialPrices
{
    // Replaces both window registrations with empty ones, then deletes the windows. The rights
    // test also calls this between its cases, so each open() starts over.
    void TearDown() override
    {
        core::windowRegistry().registerWindow(core::windows::n_prece, {});
        core::windowRegistry().registerWindow(core::windows::n_klientsSaraksts, {});
        delete n_prece;
        delete n_klientsSaraksts;
    }
    Tn_prece &open()
    {
        // Both windows are registered because the client button opens the client list. Each
        // registration names the right it requires.
        core::registerSingleInstance<Tn_prece>(
                core::windows::n_prece, n_prece, QString::fromLatin1(core::rights::Pakalpojumi));
        core::registerSingleInstance<Tn_klientsSaraksts>(
                core::windows::n_klientsSaraksts,
                n_klientsSaraksts,
                QString::fromLatin1(core::rights::Klienti));
        // ensure returns the registered catalogue window, with caller as its opener.
        auto *w = static_cast<Tn_prece *>(
                core::windowRegistry().ensure(core::windows::n_prece, &caller));
        w->show();
        return *w;
    }
    QWidget caller;
};

} // namespace

TEST_F(CataloguePricesPage, AddRefusesInOrderStoresAsTypedAndAsksForTheClientAgain)
{
    // The C locale makes -7.5 parse and makes prices print with a dot.
    const testsupport::DefaultLocale english(QLocale::c());
    session.CurrentUserRights = QStringLiteral("00_TTTT;02_TTTT");
    const int g = addGroup(QStringLiteral("G"));
    const int s = addService(g, QStringLiteral("Konsultācija"), QStringLiteral("K1"));
    const int alfa = addClient(QStringLiteral("Alfa"));
    const int beta = addClient(QStringLiteral("Beta"));
    Tn_prece &w = open();

    // A service being created has no special prices yet.
    w.newService();
    w.Lappuses->setCurrentWidget(w.tabSpecCenas);
    w.SpecialPriceClientIsn = alfa;
    w.priceInputs()->value->setText(QStringLiteral("5"));
    // This is refused before the client or the value is looked at.
    w.addClientPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Sākumā jāievada dati par preci !!!"));

    w.Lappuses->setCurrentWidget(w.tabSaraksts);
    ASSERT_TRUE(w.locateIsn(s));
    w.Lappuses->setCurrentWidget(w.tabSpecCenas);
    EXPECT_EQ(w.shPrecesNosPieSpecCenas->text(), QStringLiteral("Konsultācija K1"));
    // A fresh page runs from today to the end of 2030.
    EXPECT_EQ(w.priceInputs()->from->date(), QDate::currentDate());
    EXPECT_EQ(w.priceInputs()->to->date(), QDate(2030, 12, 31));
    w.priceInputs()->value->setText(QStringLiteral("abc"));
    // With no client chosen, the client check fires before the bad value abc is examined.
    w.addClientPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav izvēlēts klients/nodaļa !!!"));

    // The client through the client list, picked with Enter.
    QTimer::singleShot(0, [&] {
        n_klientsSaraksts->locateIsn(beta);
        QTest::keyClick(n_klientsSaraksts->grid(), Qt::Key_Return);
    });
    w.findChild<QPushButton *>(QStringLiteral("btKlients"))->click();
    EXPECT_EQ(w.SpecialPriceClientIsn, beta);
    EXPECT_EQ(w.shKlientNos->text(), QStringLiteral("Beta"));
    // Now abc reaches the value check and is refused. Next, 0 gets the separate no-value message,
    // and nothing is stored.
    w.addClientPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav korekta cena/atlaide !!!"));
    w.priceInputs()->value->setText(QStringLiteral("0"));
    w.addClientPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav ievadīta cena/atlaide !!!"));
    EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), 0);

    // A discount with a reversed period is stored exactly as typed.
    w.priceInputs()->discountButton->setChecked(true);
    w.priceInputs()->value->setText(QStringLiteral("-7.5"));
    w.priceInputs()->from->setDate(QDate(2026, 5, 1));
    w.priceInputs()->to->setDate(QDate(2026, 4, 1));
    w.addClientPriceButton()->click();
    EXPECT_EQ(rows(QStringLiteral("ISPRECE=%1 AND ISKLIENTS=%2").arg(s).arg(beta)),
              QStringList{QStringLiteral("2|0|-7.5|01.05.2026 00:00|01.04.2026 00:00")});
    // Shown at once under the client's name; the client must be chosen again.
    ASSERT_EQ(w.specialPrices().recordCount(), 1);
    EXPECT_EQ(w.specialPrices().text(0, w.specialPrices().fieldIndex(QStringLiteral("KLIENTS"))),
              QStringLiteral("Beta"));
    EXPECT_EQ(w.SpecialPriceClientIsn, 0);
    EXPECT_TRUE(w.shKlientNos->text().isEmpty());
    w.addClientPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav izvēlēts klients/nodaļa !!!"));

    // A price for the other client lists by name; both deleted without a question.
    w.SpecialPriceClientIsn = alfa;
    w.priceInputs()->priceButton->setChecked(true);
    w.priceInputs()->value->setText(QStringLiteral("45"));
    w.addClientPriceButton()->click();
    ASSERT_EQ(w.specialPrices().recordCount(), 2);
    // Alfa's row comes first, and its price shows with two decimals.
    EXPECT_EQ(w.specialPriceGrid()->model()->index(0, 0).data().toString(), QStringLiteral("Alfa"));
    EXPECT_EQ(w.specialPriceGrid()->model()->index(0, 1).data().toString(),
              QStringLiteral("45.00"));
    // Every selected row is removed, and the dialogs record no question.
    w.specialPriceGrid()->selectAll();
    w.deleteClientPriceButton()->click();
    EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), 0);
    EXPECT_TRUE(dialogs.questions().isEmpty());
    w.hide();
}

TEST_F(CataloguePricesPage, AddNeedsTheNewFlagAndDeleteTheDeleteFlag)
{
    const int g = addGroup(QStringLiteral("G"));
    const int s = addService(g, QStringLiteral("Konsultācija"));
    const int alfa = addClient(QStringLiteral("Alfa"));
    // One existing row gives the delete something to remove.
    AddSpecialPrice(
            session, s, alfa, QDate(2030, 12, 31), QDate(2026, 1, 1), SpecialKind::Price, 9);
    struct Case
    {
        QString rights;
        bool add, remove;
    };
    // In these two cases, a third flag of F leaves adding disabled and a fourth flag of F leaves
    // deleting disabled.
    for (const Case &c : {Case{QStringLiteral("00_TTFT"), false, true},
                          Case{QStringLiteral("00_TTTF"), true, false}}) {
        session.CurrentUserRights = c.rights;
        Tn_prece &w = open();
        ASSERT_TRUE(w.locateIsn(s));
        w.Lappuses->setCurrentWidget(w.tabSpecCenas);
        EXPECT_EQ(w.addClientPriceButton()->isEnabled(), c.add) << c.rights.toStdString();
        EXPECT_EQ(w.deleteClientPriceButton()->isEnabled(), c.remove) << c.rights.toStdString();
        const int before = count(QStringLiteral("O_SPECCENAS"));
        w.SpecialPriceClientIsn = alfa;
        w.priceInputs()->value->setText(QStringLiteral("3"));
        // The slots are called directly, not through the disabled buttons, which checks that they
        // refuse on their own without the right.
        w.addClientPrice();
        EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), before + (c.add ? 1 : 0));
        w.specialPriceGrid()->selectAll();
        w.deleteClientPrices();
        // With delete allowed, every row goes. Without it, at least the earlier row stays.
        EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")) == 0, c.remove) << c.rights.toStdString();
        // Closes this round's windows so the next open() starts with the new rights.
        TearDown();
    }
}
