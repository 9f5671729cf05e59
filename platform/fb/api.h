#pragma once

// Internal helpers over the Firebird OO API shared by the data-access files.

#include "platform/fb/error.h"
#include "platform/fb/row.h"

#include <firebird/Interface.h>

#include <QLoggingCategory>

#include <memory>
#include <utility>
#include <vector>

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

DbError makeError(const Firebird::FbException &e);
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

// Blobs of fetched rows left to read once the last row is in: row and column, and the blob.
// Blobs that come in the order they are stored are read with their rows; from the first that
// does not, the rest wait.
struct DeferredBlobs
{
    struct Blob
    {
        std::size_t row;
        int column;
        ISC_QUAD id;
    };
    std::vector<Blob> blobs;
    std::size_t row = 0; // the row being packed
    ISC_QUAD last{};     // the last blob read with its row
    bool deferring = false;

    // Whether the blob is to wait (and is then noted).
    bool defer(int column, const ISC_QUAD &id);
};

// Packs the message buffer's values into a row; blobs are read in full through the transaction,
// under status when given (a fetch loop's own, rather than one made per blob). With deferred,
// a blob it takes is left empty and its id noted there instead.
PackedRow packRow(const Columns &columns,
                  const unsigned char *buffer,
                  Firebird::IAttachment *attachment,
                  Firebird::ITransaction *transaction,
                  Firebird::ThrowStatusWrapper *status = nullptr,
                  DeferredBlobs *deferred = nullptr);

// Reads the noted blobs in the order they are stored and puts each into its row.
void readDeferredBlobs(DeferredBlobs &deferred,
                       std::vector<PackedRow> &rows,
                       Firebird::IAttachment *attachment,
                       Firebird::ITransaction *transaction);

} // namespace fb::detail
