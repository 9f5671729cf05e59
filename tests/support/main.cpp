#include "tests/support/tempregistry.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No test touches the user's own settings: the registry lives in a temporary file.
    testsupport::TempRegistry registry;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
