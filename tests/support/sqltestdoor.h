#pragma once

// Only the targets of tests/ and bench/ are compiled with CORVANTIS_TEST_DOOR
// (tests/CMakeLists.txt, bench/CMakeLists.txt); a product file that includes this header does not
// build unless something defines it first, and a tests/ header that does is refused by the layer
// check, not by the compiler.
#ifndef CORVANTIS_TEST_DOOR
#error "tests/support/sqltestdoor.h, the tests' door into fb::Sql, is for tests/ and bench/ only"
#endif

#include "platform/fb/sql.h"

#include <QString>

#include <ostream>

namespace fb {

// The tests' own door into a statement: text read at run time, such as an old schema's file
// kept among the test data, or a fixture's statement made with its own names and row keys.
// fb::Sql takes it as its friend only where CORVANTIS_TEST_DOOR is defined.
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

namespace fb {

// A test compares a statement with the text it expects.
inline bool operator==(const Sql &left, const QString &right)
{
    return left.text() == right;
}
inline bool operator==(const Sql &left, const char *right)
{
    return left.text() == QString::fromUtf8(right);
}
inline void PrintTo(const Sql &sql, std::ostream *os)
{
    *os << sql.text().toStdString();
}

} // namespace fb
