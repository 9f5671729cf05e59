// A client's special prices price the days of their periods: an entry takes the one whose period
// holds its day, the latest start among several, and the service's own price where none does.
#include "journal/entries/entrylogic.h"
#include "journal/entries/zurnalsedit.h"
#include "tests/journal/entries/journalfixture.h"
#include "tests/support/defaultlocale.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The service costs 80.00. The client pays 35.00 in 2023 and 50.00 from 2024 on, with a July
// 2024 offer of 45.00 within that, 30.00 up to June 2022 and 10 % off through 2025.
struct SpecialPrices : JournalFixture
{
    SpecialPrices()
    {
        add(1, 35, 0, "2023-01-01", "2023-12-31");
        add(1, 50, 0, "2024-01-01", {});
        add(1, 45, 0, "2024-07-01", "2024-07-31");
        add(1, 30, 0, {}, "2022-06-30");
        add(2, 0, -10, "2025-01-01", "2025-12-31");
        tran().commitRetaining();
    }
    void add(int flag, double price, double discount, const QString &from, const QString &to)
    {
        exec(fb::Sql("INSERT INTO O_SPECCENAS (ISPRECE, ISKLIENTS, FLAG, CENA, ATLAIDE, DAT_NO, "
                     "DAT_LIDZ) VALUES (:P, :K, :F, :C, :A, :NO, :LIDZ)"),
             {{"P", service},
              {"K", client},
              {"F", flag},
              {"C", price},
              {"A", discount},
              {"NO", from.isEmpty() ? QVariant() : QVariant(QDate::fromString(from, Qt::ISODate))},
              {"LIDZ", to.isEmpty() ? QVariant() : QVariant(QDate::fromString(to, Qt::ISODate))}});
    }
};

TEST(SpecialPriceDays, TheRowWhosePeriodHoldsTheDayPricesIt)
{
    SpecialPrices f;
    const struct
    {
        QDate day;
        double price, discount;
    } cases[] = {
            {{2023, 1, 1}, 35, 0},   // the first day of 2023
            {{2023, 12, 31}, 35, 0}, // its last
            {{2024, 1, 1}, 50, 0},   // from here on, no end
            {{2024, 7, 15}, 45, 0},  // the later start of two
            {{2024, 8, 1}, 50, 0},
            {{2026, 3, 2}, 50, 0},
            {{2025, 6, 1}, 80, -10}, // a discount of its period, on the service's own price
            {{2020, 5, 5}, 30, 0},   // no start: every day up to its end
            {{2022, 6, 30}, 30, 0},
            {{2022, 7, 1}, 80, 0}, // in no period: the service's own price
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const journal::ServicePrice p
                = journal::loadServicePrice(f.session, f.service, f.client, c.day, 0);
        EXPECT_DOUBLE_EQ(p.price.price, c.price);
        EXPECT_DOUBLE_EQ(p.price.discount, c.discount);
        EXPECT_DOUBLE_EQ(p.price.vat, 21);
    }
}

// A new entry as a user makes it: client and service chosen, then its day typed; the price box
// follows the day.
TEST(SpecialPriceDays, ANewEntryIsPricedForTheDayTyped)
{
    const testsupport::DefaultLocale latvian(QLocale(QLocale::Latvian, QLocale::Latvia));
    SpecialPrices f;
    f.session.CurrentAgentIsn = f.agent;
    To_zurnalsEdit w(f.session, nullptr);
    w.show();
    w.RefreshJournal(0, false);
    QTest::mouseClick(w.findChild<QToolButton *>("btNew"), Qt::LeftButton);
    auto *clients = w.findChild<QComboBox *>("cmbKlients");
    const int client = clients->findText("O'BRIEN SIA (LV)");
    ASSERT_GE(client, 0);
    clients->setCurrentIndex(client);
    Q_EMIT clients->activated(client);
    auto *services = w.findChild<QComboBox *>("ISPRECE");
    services->setCurrentIndex(services->findData(f.service));
    Q_EMIT services->activated(services->currentIndex());

    auto *date = w.findChild<QDateEdit *>("dtDatums");
    auto *price = w.findChild<QLineEdit *>("CENA");
    const struct
    {
        const char *typed, *price;
    } days[] = {{"15.03.2024", "50,00"}, {"15.03.2023", "35,00"}, {"01.07.2022", "80,00"}};
    for (const auto &d : days) {
        SCOPED_TRACE(d.typed);
        // Into the day's part, the digits running on into the month's and the year's.
        date->setFocus();
        date->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(date, QString::fromLatin1(d.typed).remove(QLatin1Char('.')));
        ASSERT_EQ(date->date(), QDate::fromString(QString::fromLatin1(d.typed), "dd.MM.yyyy"));
        EXPECT_EQ(price->text(), QString::fromLatin1(d.price));
    }
}

} // namespace
