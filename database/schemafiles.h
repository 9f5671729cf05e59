#pragma once

#include "platform/fb/sql.h"

#include <vector>

namespace database {

struct SchemaFile
{
    const char *name; // "01_core.sql" ...; "dictionary.sql" is the free-report dictionary's
    fb::Sql text;
};

// The schema files in the order they are applied.
const std::vector<SchemaFile> &schemaFiles();

} // namespace database
