/*
 * Tests the special-prices tab of the client editor. The fixture widens the rights string and
 * registers a single-instance service catalogue window, held in n_prece, which the editor opens as
 * a picker. The destructor deletes that window and clears its registration. addService creates one
 * service group on first use, then adds services to it. The tests check when the tab is shown, how
 * prices are added, validated, listed and deleted, that the picker is refused while the catalogue
 * is open, and that adding and deleting follow the rights string.
 */
#include "core/session/rights.h"
#include "core/ui/singleinstance.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "reference/clients/klientedit.h"
#include "reference/services/n_prece.h"
#include "reference/services/specialpriceinputs.h"
#include "tests/reference/clients/clientsfixture.h"
#include "tests/support/defaultlocale.h"
#include "tests/support/sqltestdoor.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ClientPricesPage : ::testing::Test, ClientsFixture
{
    ClientPricesPage()
    {
        session.CurrentUserRights = QStringLiteral("02_TTTT;00_TTTT");
        core::registerSingleInstance<Tn_prece>(
                core::windows::n_prece, n_prece, QString::fromLatin1(core::rights::Pakalpojumi));
    }
    // Registering an empty entry after the delete leaves the registry pointing at no destroyed
    // window for the next test.
    ~ClientPricesPage() override
    {
        delete n_prece;
        core::windowRegistry().registerWindow(core::windows::n_prece, {});
    }
    int addService(const QString &name, const QString &code)
    {
        // m_group stays 0 until the first service is added, so a single group is created per
        // fixture and shared by every later service.
        if (m_group == 0) {
            fb::Query g(tran(),
                        fb::Sql("INSERT INTO N_PRGRUPA (GNOS, ISPARENT) VALUES ('G', 0) "
                                "RETURNING ISN"));
            g.exec();
            m_group = g.field(0).asInt();
        }
        fb::Query q(tran(),
                    fb::Sql("INSERT INTO N_PRECE (ISPRGRUPA, GNOS, KODS) VALUES (:G, :N, "
                            ":K) RETURNING ISN"));
        q.exec({{QStringLiteral("G"), m_group},
                {QStringLiteral("N"), name},
                {QStringLiteral("K"), code}});
        const int isn = q.field(0).asInt();
        tran().commitRetaining();
        return isn;
    }
    void open(Tn_klientEdit &w, int isn)
    {
        w.hide();
        w.setEditIsn(isn);
        w.show();
    }
    // True only when the tab is visible, not merely present among the pages.
    bool pageShown(Tn_klientEdit &w)
    {
        return w.pages()->isTabVisible(w.pages()->indexOf(w.specialPricesPage()));
    }
    int m_group = 0;
    void showPage(Tn_klientEdit &w) { w.pages()->setCurrentWidget(w.specialPricesPage()); }
    // The grid's rows as "code|service|price|discount|from".
    QStringList grid(Tn_klientEdit &w)
    {
        QStringList out;
        const QAbstractItemModel *m = w.specialPriceGrid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 5; ++c)
                row << m->index(r, c).data().toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace

// The tab is hidden for a new client (ISN 0), for a negative ISN and when the rights contain 17_T;
// it is shown for an existing client under the fixture's rights.
TEST_F(ClientPricesPage, HiddenForANewClientAndForRestrictedPrices)
{
    const int c = addClient(QStringLiteral("Alfa"));
    Tn_klientEdit w(session, nullptr);
    open(w, 0);
    EXPECT_FALSE(pageShown(w));
    open(w, -c);
    EXPECT_FALSE(pageShown(w));
    open(w, c);
    EXPECT_TRUE(pageShown(w));
    session.CurrentUserRights = QStringLiteral("02_TTTT;17_T");
    open(w, c);
    EXPECT_FALSE(pageShown(w));
}

TEST_F(ClientPricesPage, ServicePickedAddedTwiceListedInOrderAndDeletedWithoutQuestion)
{
    // The locale is fixed so that the number texts in the grid match the expected strings below.
    const testsupport::DefaultLocale english(QLocale::c());
    const int c = addClient(QStringLiteral("Alfa"));
    const int a = addService(QStringLiteral("Konsultācija"), QStringLiteral("A1"));
    const int b = addService(QStringLiteral("Tiesvedība"), QStringLiteral("B1"));
    Tn_klientEdit w(session, nullptr);
    open(w, c);
    showPage(w);
    reference::SpecialPriceInputs &in = *w.priceInputs();
    // Defaults: the period runs from today to 2030-12-31.
    EXPECT_EQ(in.from->date(), QDate::currentDate());
    EXPECT_EQ(in.to->date(), QDate(2030, 12, 31));

    in.value->setText(QStringLiteral("45"));
    // With no service chosen, the add is refused before the value is looked at.
    w.addPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav izvēlēta prece !!!"));

    // The catalogue as picker: Enter on the located row.
    QTimer::singleShot(0, [&] {
        n_prece->ShowService(b);
        QTest::keyClick(n_prece->grid(), Qt::Key_Return);
    });
    w.findChild<QPushButton *>(QStringLiteral("btPrece"))->click();
    EXPECT_EQ(w.ChosenServiceIsn, b);
    EXPECT_EQ(w.serviceNameField()->text(), QStringLiteral("Tiesvedība"));

    // Text that is not a number, and empty text, get the incorrect-value message. Zero gets the
    // separate not-entered message. None of the three writes a row.
    for (const QString &bad : {QStringLiteral("abc"), QString()}) {
        in.value->setText(bad);
        w.addPriceButton()->click();
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav korekta cena/atlaide !!!"));
    }
    in.value->setText(QStringLiteral("0"));
    w.addPriceButton()->click();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nav ievadīta cena/atlaide !!!"));
    EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), 0);

    in.value->setText(QStringLiteral("45"));
    in.from->setDate(QDate(2026, 1, 1));
    w.addPriceButton()->click();
    // The service and the value cleared; the period and the choice kept.
    EXPECT_EQ(w.ChosenServiceIsn, 0);
    EXPECT_TRUE(w.serviceNameField()->text().isEmpty());
    EXPECT_TRUE(in.value->text().isEmpty());
    EXPECT_EQ(in.from->date(), QDate(2026, 1, 1));

    // The same service again with a later start, then another service as a discount.
    w.ChosenServiceIsn = b;
    in.from->setDate(QDate(2026, 6, 1));
    in.value->setText(QStringLiteral("50.5"));
    w.addPriceButton()->click();
    w.ChosenServiceIsn = a;
    in.discountButton->setChecked(true);
    in.value->setText(QStringLiteral("-10"));
    w.addPriceButton()->click();
    EXPECT_TRUE(in.discountButton->isChecked());
    // The two June rows come before the January one. The discount row shows price 0.00 and
    // discount -10.000, and the price rows show a 0.000 discount.
    EXPECT_EQ(grid(w),
              (QStringList{QStringLiteral("A1|Konsultācija|0.00|-10.000|01.06.2026"),
                           QStringLiteral("B1|Tiesvedība|50.50|0.000|01.06.2026"),
                           QStringLiteral("B1|Tiesvedība|45.00|0.000|01.01.2026")}));
    // The discount row for service a is stored with FLAG 2.
    EXPECT_EQ(scalar(fb::SqlTestDoor::of(
                      QStringLiteral("SELECT FLAG FROM O_SPECCENAS WHERE ISPRECE=%1").arg(a))),
              2);

    // Three selected rows go without a question.
    w.specialPriceGrid()->selectAll();
    w.deletePriceButton()->click();
    EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), 0);
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_TRUE(grid(w).isEmpty());
}

TEST_F(ClientPricesPage, PickerRefusedWhileTheCatalogueIsOpenAndRightsFollowTheClientCode)
{
    const int c = addClient(QStringLiteral("Alfa"));
    const int s = addService(QStringLiteral("Konsultācija"), QStringLiteral("A1"));
    Tn_klientEdit w(session, nullptr);
    // The catalogue is already shown, so the picker button is refused and ChosenServiceIsn stays
    // 0.
    core::windowRegistry().show(core::windows::n_prece, nullptr);
    open(w, c);
    showPage(w);
    w.findChild<QPushButton *>(QStringLiteral("btPrece"))->click();
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("Preču saraksts jau ir atvērts, lūdzu sākumā aizverat to !!!"));
    EXPECT_EQ(w.ChosenServiceIsn, 0);
    n_prece->hide();

    struct Case
    {
        QString rights;
        bool add, remove;
    };
    // The two rights strings differ only in the 02 entry: TTFT disables adding and TTTF disables
    // deleting. addSpecialPrice and deleteSpecialPrices are called directly, so the methods
    // themselves must refuse, not just the buttons. After the second case, one row remains.
    for (const Case &r : {Case{QStringLiteral("02_TTFT;00_TTTT"), false, true},
                          Case{QStringLiteral("02_TTTF;00_TTTT"), true, false}}) {
        session.CurrentUserRights = r.rights;
        open(w, c);
        showPage(w);
        EXPECT_EQ(w.addPriceButton()->isEnabled(), r.add);
        EXPECT_EQ(w.deletePriceButton()->isEnabled(), r.remove);
        const int before = count(QStringLiteral("O_SPECCENAS"));
        w.ChosenServiceIsn = s;
        w.priceInputs()->value->setText(QStringLiteral("5"));
        w.addSpecialPrice();
        EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), before + (r.add ? 1 : 0));
        // The grid is refreshed so that the row just added is selected along with the others.
        w.RefreshClientSpecialPrices();
        w.specialPriceGrid()->selectAll();
        w.deleteSpecialPrices();
        EXPECT_EQ(count(QStringLiteral("O_SPECCENAS")), r.add && !r.remove ? 1 : 0);
    }
}
