#include "platform/timezone.h"
#include "tests/support/builtxls.h"
#include "tests/support/tempregistry.h"

#include <QApplication>
#include <QFileInfo>

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The build's step that writes the workbooks the tests list (tests/CMakeLists.txt).
    if (argc == 3 && std::strcmp(argv[1], "--write-workbooks") == 0) {
        const QString binary = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
        return testsupport::writeListedWorkbooks(QString::fromLocal8Bit(argv[2]), binary) ? 0 : 1;
    }
    // Headless unless a run asks for a display (the opener's run under a virtual X server).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::pinLocalTimeZone();
    QApplication app(argc, argv);
    // As the program does: C libraries print numbers with ".", whatever the machine's locale.
    std::setlocale(LC_NUMERIC, "C");
    // No test touches the user's own settings: the registry lives in a temporary file.
    testsupport::TempRegistry registry;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
