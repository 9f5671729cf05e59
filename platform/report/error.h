#pragma once

#include "platform/error.h"

namespace report {

// A report that cannot be laid out, prepared, read or written: a bad expression, an unknown
// field, an unreadable layout file.
class Error : public platform::Error
{
public:
    using platform::Error::Error;
};

} // namespace report
