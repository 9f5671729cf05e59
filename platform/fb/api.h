#pragma once

// Internal helpers over the Firebird OO API shared by the data-access files.

#include "platform/fb/error.h"
#include "platform/fb/row.h"

#include <firebird/Interface.h>

#include <QLoggingCategory>

#include <memory>
#include <utility>

namespace fb::detail {

Q_DECLARE_LOGGING_CATEGORY(lcFb)

// A parent object that dies with children still registered: logged always, fatal in a debug build.
void reportOrphans(const char *parent, std::size_t children);

// Own a Firebird interface so that every path, the error paths too, gives it back.
struct Releaser
{
    template<typename T>
    void operator()(T *p) const
    {
        p->release();
    }
};
struct Disposer
{
    template<typename T>
    void operator()(T *p) const
    {
        p->dispose();
    }
};
template<typename T>
using Released = std::unique_ptr<T, Releaser>;
template<typename T>
using Disposed = std::unique_ptr<T, Disposer>;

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
