/*
 * Tests platform::xml::checkLimits. It returns a refusal message for XML that nests deeper than
 * 256 levels, holds too many nodes or is larger than 32 MB, and returns nothing otherwise, leaving
 * malformed XML to the reader. The second test checks that the report layout reader refuses a
 * deeply nested layout with the same message as a report::Error, and that it does so quickly.
 */
#include "platform/report/error.h"
#include "platform/report/layoutfile.h"
#include "platform/report/report.h"
#include "platform/xmllimits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using platform::xml::checkLimits;

namespace {

QByteArray nestedElements(int depth)
{
    // depth opening tags followed by the same number of closing tags.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

} // namespace

TEST(XmlLimits, DepthNodesAndSize)
{
    struct Case
    {
        const char *name;
        QByteArray xml;
        const char *refusal; // empty: accepted
    };
    // The root plus 1,499,999 children is accepted, while the root plus 1,500,000 is refused.
    // 600,000 elements with two attributes each, 1.8 million nodes, are refused with the same
    // element message, so attributes count toward the bound. The unclosed case shows depth is
    // refused while reading, before any closing tag is seen.
    const Case cases[] = {
            {"256 levels", nestedElements(256), ""},
            {"257 levels", nestedElements(257), "dziļāk par 256 līmeņiem"},
            {"100,000 levels", nestedElements(100000), "dziļāk par 256 līmeņiem"},
            {"unclosed nesting", QByteArray("<a>").repeated(300), "dziļāk par 256 līmeņiem"},
            {"flat elements", "<r>" + QByteArray("<p/>").repeated(1'499'999) + "</r>", ""},
            {"too many elements",
             "<r>" + QByteArray("<p/>").repeated(1'500'000) + "</r>",
             "pārāk daudz elementu"},
            {"attributes count",
             "<r>" + QByteArray("<p a='' b=''/>").repeated(600'000) + "</r>",
             "pārāk daudz elementu"},
            {"too large", "<r>" + QByteArray(32 * 1024 * 1024, ' ') + "</r>", "lielāka par 32 MB"},
            {"malformed is left to the reader", "<a><b></a>", ""},
    };
    for (const Case &c : cases) {
        const auto reason = checkLimits(c.xml);
        // refusal is never null; an empty string means the case must be accepted.
        if (*c.refusal)
            EXPECT_TRUE(reason && reason->contains(QString::fromUtf8(c.refusal)))
                    << c.name << ": " << reason.value_or(QStringLiteral("accepted")).toStdString();
        else
            EXPECT_FALSE(reason) << c.name << ": " << reason->toStdString();
    }
}

TEST(XmlLimits, DeeplyNestedLayoutIsRefusedWithTheReportError)
{
    QByteArray xml = "<report-layout version=\"1\"><band kind=\"detail\" name=\"d\" height=\"5\" "
                     "enabled=\"1\">";
    const QByteArray child = "<child name=\"c\" height=\"1\" enabled=\"1\">";
    xml += child.repeated(20000) + QByteArray("</child>").repeated(20000)
           + "</band></report-layout>";
    // The 20,000-deep layout must be refused within five seconds.
    QElapsedTimer timer;
    timer.start();
    try {
        report::layoutFromXml(xml);
        ADD_FAILURE() << "a layout of 20,000 nested bands was read";
    } catch (const report::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("dziļāk par 256 līmeņiem")))
                << e.message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 5000);

    // A chain of child bands within the bound is read.
    QByteArray fine = "<report-layout version=\"1\"><band kind=\"detail\" name=\"d\" height=\"5\" "
                      "enabled=\"1\">";
    fine += child.repeated(100) + QByteArray("</child>").repeated(100) + "</band></report-layout>";
    const std::unique_ptr<report::Report> r = report::layoutFromXml(fine);
    int depth = 0;
    // The detail band plus 100 nested children makes 101 bands along the child chain.
    for (const report::Band *b = r->band(report::BandKind::Detail); b; b = b->child())
        ++depth;
    EXPECT_EQ(depth, 101);
}
