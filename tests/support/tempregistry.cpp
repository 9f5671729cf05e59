/*
 * Points the registry at a fresh ini file in a temporary folder and, on destruction, puts back
 * whatever test file was set before, so nested instances unwind in order.
 */
#include "tests/support/tempregistry.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

namespace testsupport {

TempRegistry::TempRegistry()
    : m_file(m_dir.filePath(QStringLiteral("registry.ini")))
    , m_former(platform::Registry::testFile())
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "no temporary folder for the registry";
    platform::Registry::setTestFile(m_file);
}

TempRegistry::~TempRegistry()
{
    platform::Registry::setTestFile(m_former);
}

} // namespace testsupport
