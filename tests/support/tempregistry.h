#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Points the registry at an empty ini file of its own for its lifetime, so a test never
// reads or writes the user's real settings.
class TempRegistry
{
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry &) = delete;
    TempRegistry &operator=(const TempRegistry &) = delete;

    QString filePath() const { return m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_former;
};

} // namespace testsupport
