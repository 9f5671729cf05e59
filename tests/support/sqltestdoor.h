#pragma once

#include "platform/fb/sql.h"

#include <QString>

namespace fb {

// The tests' own door into a statement: text read at run time, such as an old schema's file
// kept among the test data. Product code never includes this header (check-sql holds it to
// tests/).
struct SqlTestDoor
{
    static Sql of(const QString &text) { return Sql::made(text); }
};

// A test's own table and column names and row keys appended to a statement.
inline Sql operator+(const Sql &left, const QString &right)
{
    return left + SqlTestDoor::of(right);
}
inline Sql operator+(const Sql &left, QLatin1String right)
{
    return left + SqlTestDoor::of(QString(right));
}

} // namespace fb
