/*
 * Checks that LoadSystemSettings on a fresh main-schema database fills the organisation fields and
 * invoice format with defaults, and that loading again keeps N_ISI at one row.
 */
#include "core/session/mainformdati.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

TEST(MainFormDati, LoadSystemSettingsCreatesTheSettingsRowOnce)
{
    testsupport::TestDatabaseFile file(QStringLiteral("main"),
                                       testsupport::createMainSchemaDatabase);
    core::TMainFormDati session;
    session.CORVANTIS_DB.setPath(file.path());
    session.CORVANTIS_DB.connect();
    session.LoadSystemSettings();
    EXPECT_EQ(session.OrganisationName, QStringLiteral("OSTRELM"));
    EXPECT_EQ(session.OrganisationRegNo, QStringLiteral("OSTRELM"));
    EXPECT_EQ(session.InvoiceDocFormat, 0);
    // A second load must find the row the first load inserted, so the count below stays at one.
    session.LoadSystemSettings();
    fb::Query count(session.CORVANTIS_DB_TRAN, fb::Sql("SELECT COUNT(*) FROM N_ISI"));
    EXPECT_EQ(count.scalar().toInt(), 1);
}
