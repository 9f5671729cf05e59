#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// The control named `name` (its component name) inside a window; a missing one fails the test
// and gives nullptr.
template<typename T>
T *child(const QObject *window, const char *name)
{
    T *found = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

template<typename T>
T *child(const QObject &window, const char *name)
{
    return child<T>(&window, name);
}

} // namespace testsupport
