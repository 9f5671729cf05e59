/*
 * Replaces the designer-host callbacks with recorders and opens the invoice form editor twice on
 * one sample query. Each opening must run create, a load of exactly that query, then design with
 * an empty file name, in that order, with no host reused.
 */
#include "core/ui/invoiceformeditor.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(InvoiceFormEditor, OpensANewHostOnTheSampleThenAnUnnamedReport)
{
    const fb::Sql sample = fb::Sql("SELECT 1 AS KLIENTS FROM RDB$DATABASE");
    QStringList calls;
    core::setDesignerHostCalls(
            {[&] { calls << QStringLiteral("create"); },
             [&](const fb::Sql &sql, const QVariantMap &) {
                 calls << (sql == sample ? QStringLiteral("load sample")
                                         : QStringLiteral("load other"));
             },
             [&](const QString &file) { calls << QStringLiteral("design '%1'").arg(file); },
             {}});
    core::openInvoiceFormEditor(sample);
    core::openInvoiceFormEditor(sample);
    // Resets the host calls, because these recorders capture locals of this test and must not be
    // reached afterwards.
    core::setDesignerHostCalls({});
    const QStringList once{
            QStringLiteral("create"), QStringLiteral("load sample"), QStringLiteral("design ''")};
    EXPECT_EQ(calls, once + once);
}
