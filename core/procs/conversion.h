#pragma once

#include <stdexcept>

namespace core {

// A text that forms no date or number, or a date outside years 1 to 9999.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace core
