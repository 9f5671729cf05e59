/*
 * Gives gtest PrintTo overloads so that failed expectations show QString, QByteArray (as hex),
 * QVariant and core::Refusal readably. The Refusal overload sits in namespace core so that
 * argument-dependent lookup finds it.
 */
#pragma once

#include "core/procs/refusal.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <ostream>

// Readable gtest output for Qt's types.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << "bytes(" << b.toHex().toStdString() << ')';
}
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << "QVariant(" << v.typeName() << ": " << v.toString().toStdString() << ')';
}

namespace core {
inline void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << "Refusal(\"" << r.message.toStdString() << "\" at " << r.field.toStdString() << ')';
}
} // namespace core
