#pragma once

#include <QString>

namespace core {

// A check's answer when it refuses: the system's exact message and the field it is about, named
// as its window names the control (the control's object name, or the column its binder bound);
// an empty field leaves the focus where it is.
struct Refusal
{
    QString message;
    QString field;

    bool operator==(const Refusal &) const = default;
};

} // namespace core
