#pragma once

#include "platform/error.h"

namespace core {

// A text that forms no date or number, or a date outside years 1 to 9999.
class ConversionError : public platform::Error
{
public:
    using platform::Error::Error;
};

} // namespace core
