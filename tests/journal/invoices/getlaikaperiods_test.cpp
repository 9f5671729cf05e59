/*
 * Checks askClientBalance, which asks for a period through the global GetLaikaPeriods form and
 * returns a request, or nothing when no client is given. A modal answer is queued before each call
 * so the dialog can be accepted or closed while it runs.
 */
#include "journal/invoices/getlaikaperiods.h"

#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void acceptNextModal()
{
    // A zero-time timer fires only once the modal dialog's event loop is running. The ASSERT
    // inside the lambda only ends the lambda.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
}

} // namespace

TEST(ClientBalance, AsksThePeriodFromOctober2016ToTheEndOfThisYearEveryTime)
{
    SessionFixture f;
    testsupport::RecordingDialogs dialogs;
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS) VALUES (7, 'SIA Ozols')"));

    acceptNextModal();
    // The period starts on 2016-10-01 and ends on 31 December of the given date's year: 2025-03-05
    // gives 2025-12-31.
    auto request = askClientBalance(f.session, 7, nullptr, QDate(2025, 3, 5));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->clients.keys, QList<int>{7});
    EXPECT_FALSE(request->clients.exclude);
    EXPECT_EQ(request->dateFrom, QDate(2016, 10, 1));
    EXPECT_EQ(request->dateTo, QDate(2025, 12, 31));
    EXPECT_EQ(request->overdueToToday, 1);
    EXPECT_EQ(request->clientName, QStringLiteral("SIA Ozols"));

    // A changed period is not remembered; the close box still gives the report its dates.
    GetLaikaPeriods->dtDatumsNo->setDate(QDate(2020, 1, 1));
    QTimer::singleShot(0, [] {
        // The end date is edited while the dialog is open, then the dialog is closed rather than
        // accepted. The request still carries 2026-06-30.
        GetLaikaPeriods->dtDatumsLidz->setDate(QDate(2026, 6, 30));
        GetLaikaPeriods->close();
    });
    request = askClientBalance(f.session, 7, nullptr, QDate(2026, 1, 2));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->dateFrom, QDate(2016, 10, 1));
    EXPECT_EQ(request->dateTo, QDate(2026, 6, 30));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // The form is a global that outlives each call, so the test deletes it.
    delete GetLaikaPeriods;
}

TEST(ClientBalance, WithoutAClientTheUserIsToldAndNothingIsAsked)
{
    SessionFixture f;
    testsupport::RecordingDialogs dialogs;
    // Client 0 gives no request and one message.
    EXPECT_FALSE(askClientBalance(f.session, 0, nullptr));
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Nav izvēlēts klients, kam veidot bilanci !!!")});
    // The form is never created in this case.
    EXPECT_EQ(GetLaikaPeriods, nullptr);
}
