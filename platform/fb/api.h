#pragma once

// Internal helpers over the Firebird OO API shared by the data-access files.

#include "platform/fb/error.h"
#include "platform/fb/row.h"

#include <firebird/Interface.h>

#include <utility>

namespace fb::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();

// A status that disposes itself: every API call gets one.
class Status
{
public:
    Status()
        : m_wrapper(master()->getStatus())
    {}
    ~Status() { m_wrapper.dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

[[noreturn]] void rethrow(const Firebird::FbException &e);

// Runs f, turning Firebird's exception into DbError with the full message text.
template<typename F>
auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        rethrow(e);
    }
}

TextKind textKindFor(unsigned charset, TextKind connectionDefault);
TextKind connectionTextKind(const QString &lcCtype);

Columns describe(Firebird::IMessageMetadata *meta, TextKind connectionDefault);

// Packs the message buffer's values into a row; blobs are read in full through the transaction.
PackedRow packRow(const Columns &columns,
                  const unsigned char *buffer,
                  Firebird::IAttachment *attachment,
                  Firebird::ITransaction *transaction);

} // namespace fb::detail
