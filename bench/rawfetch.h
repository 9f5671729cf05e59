#pragma once

#include "platform/fb/api.h"
#include "platform/fb/database.h"

#include <vector>

namespace bench {

// Prepares `sql` and fetches every row through the Firebird API with nothing decoded, then frees
// the statement: the floor any client stands on. onRow(metadata, status, row buffer) sees each
// row as it comes. Returns the number of rows.
template<typename OnRow>
int rawFetch(fb::Database &db, fb::Transaction &t, const char *sql, OnRow &&onRow)
{
    using namespace Firebird;
    fb::detail::Status st;
    IStatement *stmt = db.attachment()->prepare(&st, t.handle(), 0, sql, 3, 0);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, t.handle(), nullptr, nullptr, meta, 0);
    int rows = 0;
    while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
        ++rows;
        onRow(*meta, st, buffer.data());
    }
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    return rows;
}

} // namespace bench
