#pragma once

#include "core/procs/agentlist.h"
#include "core/procs/boundsql.h"
#include "core/procs/refusal.h"
#include "core/procs/sortorders.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace journal {

// The choices of the selection dialog.
struct JournalFilter
{
    enum class Choice { All, Without, Only }; // the two radio groups, in their order
    QDate from{1900, 1, 1};
    QDate to{3000, 1, 1};
    int agent = 0;
    int client = 0;
    int serviceGroup = 0;
    int responsible = 0;
    Choice invoiced = Choice::All;
    Choice excluded = Choice::All;
    QString description;
};

// The list's conditions for the filter and the user's visible employees, in the list's order,
// each beginning with " AND ": their SQL names parameters (":DATUMS_NO"), whose values travel
// beside it, so no typed text or key ever becomes SQL.
core::BoundSql journalConditions(const JournalFilter &filter, const core::VisibleAgents &visible);

// The list's select: the joins, the conditions' SQL and the order text when journalSortOrders()
// makes it (any other text gives the list unsorted).
fb::Sql journalSelectSql(const fb::Sql &conditions, const QString &orderText);

// The list's orders by column title; a second click on a title turns its order round. An order
// from the registry that no click makes gives the list unsorted.
const core::SortOrders &journalSortOrders();

// The quick periods of the selection dialog and the journal's menus, in menu order.
QStringList quickPeriodCaptions();
std::pair<QDate, QDate> quickPeriod(int index, const QDate &today);

// A typed duration or quantity: "h:mm" gives hours + minutes / 60 (minutes not limited to 59),
// "-h:mm" minus that ("-0:30" is -0.5); without ":" the text read as a number ("," or "." as the
// point). Nothing when the hours or the minutes are no whole numbers or the minutes carry a sign
// ("0x10", "1e400", "1:x", "1,5:30", "1:-30").
std::optional<double> parseDuration(const QString &text);
// The list's text of a time-based duration in whole minutes, the sign before it: 1.5 -> "1:30",
// -0.5 -> "-0:30", 1.999 -> "2:00".
QString formatDuration(double hours);
// A counted quantity's text: every ":" becomes "." (so "1:5" is 1.5).
QString countedText(const QString &text);

// An edit mask as the system writes it ("!90:00;1;_": '0' a digit required, '9' one that may
// be left out, '!' and the literals-kept field without meaning here) as a Qt input mask.
QString qtInputMask(const QString &editMask);

// Pricing of an entry from its service, client and special price.
struct PriceEntry
{
    struct Service
    {
        double price = 0; // PARDCENA1
        double vat = 0;   // NODOKLIS
    };
    struct Special
    {
        int flag = 0; // 1: its price; otherwise its discount
        double price = 0;
        double discount = 0;
    };
    double price = 0;    // CENA
    double vat = 0;      // NODOKLIS
    double discount = 0; // ATLAIDE

    void apply(const Service &service, bool vatExempt, const std::optional<Special> &special);
    double sum(double quantity) const;
};

double entrySum(double price, double quantity, double vat, double discount);

// Invoice number shown in the list: "R-57-14.03.2023".
QString invoiceNumberText(const QString &number, const QDate &date);

// DOC_LINKI: each path followed by "|"; a tail without "|" is dropped.
QStringList splitDocLinks(const QString &links);
// Refuses (throws) a path holding "|", which would come back as two links.
QString joinDocLinks(const QStringList &paths);
// A path a document link cannot keep whole: one holding the links' separator "|".
std::optional<core::Refusal> docLinkRefusal(const QString &path, const QString &field);

} // namespace journal
