#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <utility>

namespace testsupport {

// Environment variables set for one test and put back as they were when it ends.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        for (qsizetype i = m_saved.size() - 1; i >= 0; --i) {
            const auto &[name, value] = m_saved.at(i);
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({QByteArray(name), qgetenv(name)});
        qputenv(name, value);
    }

private:
    QList<std::pair<QByteArray, QByteArray>> m_saved;
};

} // namespace testsupport
