#pragma once

#include "platform/error.h"

namespace word {

// Every failure of the document layer: an unreadable or malformed document, a part or table
// element that does not exist, a refused save, LibreOffice failing or running too long.
class DocumentError : public platform::Error
{
public:
    using platform::Error::Error;
};

} // namespace word
