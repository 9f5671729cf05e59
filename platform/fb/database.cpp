#include "platform/fb/database.h"

#include "platform/codec.h"
#include "platform/fb/aliases.h"
#include "platform/fb/api.h"
#include "platform/fb/connectionsettings.h"
#include "platform/fb/dataset.h"
#include "platform/fb/engineroot.h"
#include "platform/fb/lockfolder.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

using namespace Firebird;

namespace fb {

namespace detail {
// Declared ahead so that DbError::lockConflict can use it before its definition in detail below.
bool isLockConflict(const std::vector<long> &codes);
}

// True when the error carries any of these codes (checked by hasGdsCode): shutdowns and network
// failures. watched uses this to decide whether to drop the attachment.
bool DbError::connectionLost() const
{
    for (const long code : {isc_att_shutdown,
                            isc_shutdown,
                            isc_network_error,
                            isc_net_read_err,
                            isc_net_write_err,
                            isc_lost_db_connection,
                            isc_conn_lost}) {
        if (hasGdsCode(code))
            return true;
    }
    return false;
}

bool DbError::duplicateKey() const
{
    // Both a unique-constraint violation and a duplicate in a unique index count as a duplicate
    // key.
    return hasGdsCode(isc_unique_key_violation) || hasGdsCode(isc_no_dup);
}

bool DbError::lockConflict() const
{
    // The primary code is added to a copy of the code list, so the check also sees it when the
    // list does not hold it.
    std::vector<long> codes = m_codes;
    codes.push_back(m_gdsCode);
    return detail::isLockConflict(codes);
}

// The message shows the offending characters through shownChars; the parameter name and the raw
// characters are kept for callers.
CodePageError::CodePageError(QString parameter, QString characters)
    : DbError(QStringLiteral("Tekstā ir rakstzīmes, kuru nav Baltijas kodu tabulā (Windows-1257): "
                             "%1 !!!")
                      .arg(platform::shownChars(characters)))
    , m_parameter(std::move(parameter))
    , m_characters(std::move(characters))
{}

DbError DbError::withMessage(QString message) const
{
    // Codes, the locked day and the refusal flag are copied, so connectionLost, lockConflict and
    // lockedDay still answer for the rewritten text. reconnect and watched rely on this when they
    // prefix a message.
    DbError error(std::move(message), m_gdsCode, m_sqlCode, m_codes);
    error.m_lockedDay = m_lockedDay;
    error.setRefusal(isRefusal());
    return error;
}

DbError DbError::lockedDay(const QDate &day, long gdsCode, int sqlCode, std::vector<long> codes)
{
    // The day is shown as dd.MM.yyyy, and the error is marked as a refusal.
    DbError error(QStringLiteral("Datums %1 ir bloķēts, labošanu izdarīt nedrīkst !!!")
                          .arg(day.toString(QStringLiteral("dd.MM.yyyy"))),
                  gdsCode,
                  sqlCode,
                  std::move(codes));
    error.m_lockedDay = day;
    error.setRefusal(true);
    return error;
}

bool DbError::heldByAnotherProgram() const
{
    // The gds code is checked first, then the engine's message text about an engine instance.
    // connect uses the result to offer advice in place of the engine's error.
    return hasGdsCode(isc_already_opened)
           || message().contains(QLatin1String("already opened with engine instance"));
}

namespace detail {

Q_LOGGING_CATEGORY(lcFb, "corvantis.fb")

void reportOrphans(const char *parent, std::size_t children)
{
    // Logged in every build; Q_ASSERT_X stops a debug build only, and only when children is
    // nonzero.
    qCCritical(lcFb, "%s destroyed while %zu of its children still live", parent, children);
    Q_ASSERT_X(children == 0, parent, "destroyed before its children");
}

IMaster *master()
{
    // The comma expression runs prepareEngineRoot and engineLockFolder before the master interface
    // is fetched, so the engine's root and lock folder are set before the engine first loads. The
    // function-local static does this once, and its initialisation is thread-safe by the language.
    static IMaster *m = (prepareEngineRoot(), engineLockFolder(), fb_get_master_interface());
    return m;
}

IUtil *util()
{
    // Fetched once, after master() has set up the engine.
    static IUtil *u = master()->getUtilInterface();
    return u;
}

// Another transaction (another workstation) holds the row this one tried to change; a metadata
// change meeting a table in use is no such thing.
bool isLockConflict(const std::vector<long> &codes)
{
    const auto has = [&codes](long code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    // isc_lock_conflict counts only without isc_no_meta_update. A DDL statement that meets a table
    // in use carries both codes, so it is not reported as row contention.
    return has(isc_update_conflict) || has(isc_deadlock)
           || (has(isc_lock_conflict) && !has(isc_no_meta_update));
}

DbError makeError(const FbException &e)
{
    // formatStatus writes the full, possibly multi-line text, bounded by the 4096-byte buffer.
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    const intptr_t *vector = e.getStatus()->getErrors();
    long gds = 0;
    // The primary gds code is the value of the first cluster when the vector starts with
    // isc_arg_gds; otherwise it stays 0.
    if (vector && vector[0] == isc_arg_gds)
        gds = long(vector[1]);
    std::vector<long> codes;
    // The status vector is walked as tagged clusters. Most take two slots (tag, value), but
    // isc_arg_cstring takes three (tag, length, pointer). Every isc_arg_gds value is collected, in
    // order.
    for (const intptr_t *v = vector; v && *v != isc_arg_end;) {
        if (*v == isc_arg_gds)
            codes.push_back(long(v[1]));
        v += *v == isc_arg_cstring ? 3 : 2;
    }
    // isc_sqlcode derives the legacy SQLCODE from the same vector.
    const int sqlCode = int(isc_sqlcode(vector));
    // Firebird's texts are in the server's message file: plain ASCII or the connection's charset.
    const QString text = QString::fromLocal8Bit(buffer).trimmed();
    // The exception the triggers of dated rows raise, with the locked day after its mark.
    static const QRegularExpression lockedDay(
            QStringLiteral("^-?DIENA_BLOKETA (\\d{4}-\\d{2}-\\d{2})$"),
            QRegularExpression::MultilineOption);
    // Only user exceptions (isc_except) are checked for the locked-day mark. The multiline pattern
    // lets the mark sit on any line of the formatted text, with or without a leading dash. A date
    // that does not parse falls through to the ordinary error.
    if (std::find(codes.begin(), codes.end(), isc_except) != codes.end()) {
        const QRegularExpressionMatch m = lockedDay.match(text);
        const QDate day = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (day.isValid())
            return DbError::lockedDay(day, gds, sqlCode, std::move(codes));
    }
    // A row-lock conflict keeps its engine text, but a fixed explanatory line is put in front of
    // it.
    if (isLockConflict(codes)) {
        // Said here once, so that every window that shows its own text + this one explains it.
        return DbError(QStringLiteral("Šo ierakstu pašlaik maina cita darbstacija. Mēģiniet "
                                      "vēlreiz.\n")
                               + text,
                       gds,
                       sqlCode,
                       std::move(codes));
    }
    return DbError(text, gds, sqlCode, std::move(codes));
}

void rethrow(const FbException &e)
{
    throw makeError(e);
}

TextKind connectionTextKind(const QString &lcCtype)
{
    // The charset name is compared case-insensitively; an empty name or any other charset counts
    // as Win1257.
    const QString c = lcCtype.toUpper();
    if (c == QLatin1String("UTF8") || c == QLatin1String("UNICODE_FSS"))
        return TextKind::Utf8;
    return TextKind::Win1257;
}

TextKind textKindFor(unsigned charset, TextKind connectionDefault)
{
    // Only the low byte is the character set id; the high byte holds the collation.
    switch (charset & 0xFF) {
    case 0: // NONE: bytes as stored
        return connectionDefault;
    case 1: // OCTETS
        return TextKind::Octets;
    case 3: // UNICODE_FSS
    case 4: // UTF8
        return TextKind::Utf8;
    default:
        return TextKind::Win1257;
    }
}

Columns describe(IMessageMetadata *meta, TextKind connectionDefault)
{
    // Null metadata (a statement without output) gives no columns.
    Columns columns;
    if (!meta)
        return columns;
    Status st;
    const unsigned count = meta->getCount(&st);
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        c.field = QString::fromUtf8(meta->getField(&st, i));
        // Bit 0 of the type is the nullable flag; masking it off lets every type comparison see
        // the base type. Nullness is read from nullOffset when a row is packed.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charset = meta->getCharSet(&st, i);
        c.text = textKindFor(c.charset, connectionDefault);
        if (c.type == SQL_BLOB && c.subType == 1 && (c.charset & 0xFF) == 0)
            c.text = connectionDefault;
        // Offsets point into the message buffer that Query::prepare sizes from getMessageLength.
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        columns.push_back(std::move(c));
    }
    return columns;
}

namespace {

// Appends the blob's content to content.
void appendBlob(QByteArray &content,
                ThrowStatusWrapper *st,
                IAttachment *attachment,
                ITransaction *transaction,
                ISC_QUAD *id)
{
    // close() gives the blob back only when it succeeds; every other path releases it.
    Released<IBlob> blob(attachment->openBlob(st, transaction, id, 0, nullptr));
    // Segments are read 32 KiB at a time. RESULT_SEGMENT means a longer segment was split, so it
    // appends like RESULT_OK; any other result ends the loop, and errors throw through the
    // ThrowStatusWrapper.
    char segment[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(st, sizeof segment, segment, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
            content.append(segment, got);
        else
            break;
    }
    blob->close(st);
    // release() only gives up ownership, since close() already freed the interface. If close()
    // throws, the Released destructor releases the blob instead.
    blob.release();
}

QByteArray
readBlob(ThrowStatusWrapper *st, IAttachment *attachment, ITransaction *transaction, ISC_QUAD *id)
{
    // The whole blob is read into memory, under the caller's status.
    QByteArray content;
    appendBlob(content, st, attachment, transaction, id);
    return content;
}

} // namespace

PackedRow packRow(const Columns &columns,
                  const unsigned char *buffer,
                  IAttachment *attachment,
                  ITransaction *transaction,
                  ThrowStatusWrapper *status,
                  DeferredBlobs *deferred)
{
    // A status of its own is made only when a blob must be read now and the caller gave none, so
    // rows without blobs make no status.
    std::optional<Status> own;
    // Two passes: sizes first, so each row is one allocation, then the bytes.
    const int count = int(columns.size());
    QVarLengthArray<qsizetype, 32> sizes(count);
    QVarLengthArray<QByteArray, 2> blobs;
    qsizetype total = 0;
    for (int i = 0; i < count; ++i) {
        const Column &c = columns[size_t(i)];
        const unsigned char *p = buffer + c.offset;
        // A size of -1 marks SQL NULL. It is read from the short null indicator at nullOffset, and
        // the second pass turns it into addNull.
        qsizetype size = -1;
        if (!*reinterpret_cast<const short *>(buffer + c.nullOffset)) {
            switch (c.type) {
            case SQL_VARYING: {
                quint16 len;
                // VARCHAR values carry a 2-byte length before their bytes. memcpy is used because
                // the buffer offset need not be aligned.
                std::memcpy(&len, p, 2);
                size = len;
                break;
            }
            // CHAR values come blank-padded to the column's byte length, and trailing blanks are
            // trimmed, except for OCTETS, where a space is data. For example, CHAR(5) holding 'AB'
            // packs as 2 bytes.
            case SQL_TEXT:
                size = c.length;
                if (c.text != TextKind::Octets)
                    while (size > 0 && p[size - 1] == ' ')
                        --size;
                break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                // A deferred blob gets an empty placeholder, and readDeferredBlobs packs the row
                // again later. blobs keeps the contents in column order, and the second pass takes
                // them one by one by index.
                if (deferred && deferred->defer(i, id)) {
                    blobs.append(QByteArray());
                } else {
                    if (!status)
                        status = &own.emplace();
                    blobs.append(readBlob(status, attachment, transaction, &id));
                }
                size = blobs.last().size();
                break;
            }
            default:
                // Fixed-size types keep their raw bytes, as many as the column's length.
                size = c.length;
                break;
            }
            total += size;
        }
        sizes[i] = size;
    }
    // Knowing every size, the packer allocates the row once; values are then added in column
    // order.
    RowPacker packer(count, total);
    int blob = 0;
    for (int i = 0; i < count; ++i) {
        const Column &c = columns[size_t(i)];
        if (sizes[i] < 0)
            packer.addNull();
        else if (c.type == SQL_BLOB)
            packer.add(blobs[blob++].constData(), sizes[i]);
        else if (c.type == SQL_VARYING)
            packer.add(buffer + c.offset + 2, sizes[i]);
        else
            packer.add(buffer + c.offset, sizes[i]);
    }
    return packer.finish();
}

namespace {

bool storedBefore(const ISC_QUAD &x, const ISC_QUAD &y)
{
    // Ids are compared as (high, low) pairs, which is the storage order that readDeferredBlobs
    // sorts by.
    return std::pair(x.gds_quad_high, x.gds_quad_low) < std::pair(y.gds_quad_high, y.gds_quad_low);
}

} // namespace

bool DeferredBlobs::defer(int column, const ISC_QUAD &id)
{
    // Once any id comes lower than the last one read with its row, deferring stays on for the rest
    // of the fetch, so every later blob waits even when it is in order. For example, with ids 5,
    // 7, 6, 8, blobs 5 and 7 are read with their rows, and 6 and 8 are deferred.
    deferring = deferring || storedBefore(id, last);
    if (deferring)
        blobs.push_back({row, column, id});
    else
        last = id;
    return deferring;
}

void readDeferredBlobs(DeferredBlobs &deferred,
                       std::vector<PackedRow> &rows,
                       IAttachment *attachment,
                       ITransaction *transaction)
{
    std::vector<DeferredBlobs::Blob> &blobs = deferred.blobs;
    // Nothing was deferred: the rows stay as they are.
    if (blobs.empty())
        return;
    // A blob's id holds its table and its place there: read in that order, the pages come one
    // after another instead of at random, as they would for rows sorted by anything else.
    std::vector<std::size_t> order(blobs.size());
    // Indices are sorted rather than the notes themselves, because the repacking loop below needs
    // the notes to stay in row order.
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return storedBefore(blobs[a].id, blobs[b].id);
    });
    // One buffer for all of them, each blob's place in it by its note.
    QByteArray contents;
    std::vector<std::pair<qsizetype, qsizetype>> place(blobs.size()); // offset, size
    Status st;
    // place is indexed by the note's position, so after the sorted reads each note still finds its
    // own bytes.
    for (std::size_t at : order) {
        const qsizetype from = contents.size();
        appendBlob(contents, &st, attachment, transaction, &blobs[at].id);
        place[at] = {from, contents.size() - from};
    }

    // The rows with blobs packed again, their blobs in place; the notes come in row order.
    for (std::size_t first = 0; first < blobs.size();) {
        const std::size_t row = blobs[first].row;
        std::size_t end = first;
        qsizetype total = 0;
        for (; end < blobs.size() && blobs[end].row == row; ++end)
            total += place[end].second;
        const PackedRow &old = rows[row];
        const int count = old.count();
        for (int i = 0; i < count; ++i)
            if (!old.isNull(i)) {
                qsizetype size = 0;
                old.data(i, &size);
                total += size;
            }
        RowPacker packer(count, total);
        std::size_t next = first;
        for (int i = 0; i < count; ++i) {
            // The column of the next note takes its blob from contents; every other column is
            // copied from the old row, nulls included.
            if (next < end && blobs[next].column == i) {
                packer.add(contents.constData() + place[next].first, place[next].second);
                ++next;
            } else if (old.isNull(i)) {
                packer.addNull();
            } else {
                qsizetype size = 0;
                const char *data = old.data(i, &size);
                packer.add(data, size);
            }
        }
        rows[row] = packer.finish();
        first = end;
    }
    // Cleared, so a second call does nothing.
    blobs.clear();
}

} // namespace detail

using detail::Disposed;
using detail::guarded;
using detail::Released;
using detail::Status;

namespace {

// Statement text travels in the connection's character set, like its literals' values.
QByteArray sqlBytes(const Database &db, const QString &sql)
{
    // UTF8 and UNICODE_FSS connections get UTF-8; every other connection gets Win1257 bytes.
    if (detail::connectionTextKind(db.params().lcCtype) == TextKind::Utf8)
        return sql.toUtf8();
    return platform::toWin1257(sql);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Database

ConnectionParams ConnectionParams::withSettings(const QString &path, const QString &lcCtype)
{
    // Only the path and lc_ctype are set; every other field keeps its default.
    ConnectionParams p;
    p.path = path;
    p.lcCtype = lcCtype;
    return p;
}

Database::~Database()
{
    // Orphaned transactions are detached, and their back pointer is nulled, so their later calls
    // throw "outlived its database" instead of touching the freed Database. The disconnect that
    // follows logs its errors rather than throwing from a destructor.
    if (!m_transactions.empty()) {
        detail::reportOrphans("fb::Database", m_transactions.size());
        for (Transaction *t : std::vector<Transaction *>(m_transactions)) {
            t->detach();
            t->m_db = nullptr;
        }
        m_transactions.clear();
    }
    try {
        disconnect();
    } catch (const DbError &e) {
        // Nothing more can be done at destruction.
        qCWarning(detail::lcFb) << "disconnect at destruction failed:" << e.message();
    }
}

QByteArray Database::buildDpb() const
{
    return guarded([&] {
        Status st;
        const Disposed<IXpbBuilder> dpb(
                detail::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        // An empty user or password in the params means the environment-based settings. A negative
        // timeout means the setting; a zero timeout adds no timeout item at all.
        const QString user = m_params.user.isEmpty() ? ConnectionSettings::user() : m_params.user;
        const QString password
                = m_params.password.isEmpty() ? ConnectionSettings::password() : m_params.password;
        const int timeout = m_params.connectTimeout < 0 ? ConnectionSettings::connectTimeout()
                                                        : m_params.connectTimeout;
        // The user and password go as UTF-8; lc_ctype goes as Latin-1, and only when one is set.
        dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
        if (!m_params.lcCtype.isEmpty())
            dpb->insertString(&st, isc_dpb_lc_ctype, m_params.lcCtype.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, m_params.sqlDialect);
        if (timeout > 0)
            dpb->insertInt(&st, isc_dpb_connect_timeout, timeout);
        return QByteArray(reinterpret_cast<const char *>(dpb->getBuffer(&st)),
                          int(dpb->getBufferLength(&st)));
    });
}

namespace {

// The name of the file the engine opened, from its answer to isc_info_db_id: the item's length (2
// bytes), the number of texts, then each text as its length (1 byte) and its bytes, the file's
// name first. A name of 255 bytes or more does not fit its length byte: the texts then do not add
// up to the item, and no name is given.
std::optional<QString> openedFileName(const unsigned char *info, size_t size)
{
    // The item must hold at least its tag and 2 length bytes, and its first byte must be the
    // isc_info_db_id tag.
    if (size < 4 || info[0] != isc_info_db_id)
        return std::nullopt;
    // The item length is little-endian in bytes 1 and 2. The byte right after the item must be
    // isc_info_end; the check 3 + length < size also keeps that read inside the buffer.
    const size_t length = size_t(info[1]) | (size_t(info[2]) << 8);
    if (3 + length >= size || info[3 + length] != isc_info_end || length < 1)
        return std::nullopt;
    const unsigned char *body = info + 3;
    const unsigned texts = body[0];
    size_t at = 1;
    // Each text is skipped by its length byte, and the walk must land exactly on the item's end.
    // For example, with one text of 10 bytes the item length is 12: at = 1 + (1 + 10) = 12.
    for (unsigned i = 0; i < texts && at < length; ++i)
        at += 1 + body[at];
    if (texts == 0 || at != length)
        return std::nullopt;
    // The first text starts at body + 2, and its length is body[1]. decodeName turns the bytes
    // into a path in the filesystem's encoding.
    return QFile::decodeName(QByteArray(reinterpret_cast<const char *>(body + 2), body[1]));
}

// The file the engine found held by another process: the name given, or the one its message
// names ("I/O error during "lock" operation for file "/srv/TOLMERA.GDB"") for an alias.
QString heldFileName(const DbError &error, const QString &target)
{
    // A target that names an existing file is the file; for an alias the name is taken from the
    // engine's message. The result is empty when neither gives one.
    if (QFileInfo(target).isFile())
        return target;
    static const QRegularExpression named(QStringLiteral("operation for file \"([^\"]+)\""));
    return named.match(error.message()).captured(1);
}

} // namespace

void Database::connectWith(const QString &target, const QByteArray &dpb, bool create)
{
    // The dispatcher provider is released on every path. m_attachment changes only when the create
    // or attach call returns; a failure leaves it as it was and throws DbError through guarded.
    guarded([&] {
        Status st;
        const Released<IProvider> provider(detail::master()->getDispatcher());
        const QByteArray path = target.toUtf8();
        const auto *bytes = reinterpret_cast<const unsigned char *>(dpb.constData());
        m_attachment = create ? provider->createDatabase(
                               &st, path.constData(), unsigned(dpb.size()), bytes)
                              : provider->attachDatabase(
                                      &st, path.constData(), unsigned(dpb.size()), bytes);
    });
}

void Database::connect()
{
    // Already attached: nothing to do.
    if (m_attachment)
        return;
    const QByteArray dpb = buildDpb();
    // The engine drops blanks at either end of a name: the check looks at the name it opens.
    const QString target = m_params.path.trimmed();
    // An alias is checked as the file it stands for before the engine opens it: the open alone
    // makes the programs of another folder that have the file let go of their connections.
    LockFolderClaim claim(engineFileFor(target, EngineNaming::ofThisProcess()), engineLockFolder());
    try {
        // The steps run in this order: DPB, trimmed target, claim, attach, then a check of the
        // file actually opened. engineFileFor and the claim can throw DbError before the engine
        // touches the file.
        connectWith(target, dpb, false);
    } catch (const DbError &e) {
        // When another program holds the file, serverHoldingAlone may give advice that replaces
        // the engine's error. Empty advice rethrows the original error.
        if (e.heldByAnotherProgram())
            if (const QString advice = serverHoldingAlone(heldFileName(e, target));
                !advice.isEmpty())
                throw DbError(advice);
        throw;
    }
    try {
        // If the opened file cannot be confirmed, m_attachment is cleared first and the new
        // attachment detached (or only released if detach fails), so no attachment outlives a
        // refused claim.
        claimAttachedFile(target, claim);
    } catch (const DbError &) {
        IAttachment *a = std::exchange(m_attachment, nullptr);
        try {
            Status st;
            a->detach(&st);
        } catch (const FbException &) {
            a->release();
        }
        throw;
    }
    // The claim moves into m_claim, and the lost mark clears, only after both checks have passed.
    m_claim = std::move(claim);
    m_lost = false;
}

void Database::claimAttachedFile(const QString &target, LockFolderClaim &claim)
{
    // Any target containing a colon returns at once.
    if (target.contains(u':'))
        return; // a server's database: the server guards it
    // The file claimed before the open is the one the engine opens; should the engine have found
    // another, that one is checked before anything is written.
    const unsigned char items[] = {isc_info_db_id};
    // The info buffer is zeroed, and the call runs under watched, so a link lost during it drops
    // the connection.
    unsigned char info[2048] = {};
    watched([&] {
        Status st;
        m_attachment->getInfo(&st, sizeof items, items, sizeof info, info);
    });
    const std::optional<QString> file = openedFileName(info, sizeof info);
    if (file && QFileInfo(*file).isFile()) {
        // When the engine opened a different file from the one claimed, a claim on that file
        // replaces it. That constructor can throw, and connect then detaches the attachment.
        if (!claim.isOf(*file))
            claim = LockFolderClaim(*file, engineLockFolder());
        return;
    }
    // The name is cut short (one byte holds its length) or missing: only a path that names the
    // file already claimed says which file it is.
    if (!claim.held() || !claim.isOf(target))
        throw DbError(unnamedFileRefusal(target));
}

void Database::guardFile()
{
    // Called before a transaction starts and before commits. A file replaced under the attachment,
    // or one also opened from another lock folder, drops the connection, and the error carries
    // isc_conn_lost as its code.
    if (!m_attachment)
        return;
    if (m_claim.fileReplaced()) {
        // What the engine writes now goes into a file that is no longer there.
        dropLostConnection();
        throw DbError(QStringLiteral("Datu bāzes fails %1 ir izdzēsts vai tā vietā ielikts cits "
                                     "(piemēram, atjaunots no arhīva), kamēr programma to lietoja. "
                                     "Tas, kas vēl nebija saglabāts (arī šī darbība), nav "
                                     "saglabāts. Nākamā darbība atvērs failu, kas tagad ir šajā "
                                     "vietā.")
                              .arg(QDir::toNativeSeparators(m_params.path.trimmed())),
                      isc_conn_lost);
    }
    // Two engines of two lock folders on one file corrupt it: the program writes no more.
    if (const QString opened = m_claim.openedByAnotherFolder(); !opened.isEmpty()) {
        dropLostConnection();
        throw DbError(opened, isc_conn_lost);
    }
}

void Database::reconnect()
{
    // On failure the error keeps its codes through withMessage; only a retry-later line is put
    // before its text.
    try {
        connect();
    } catch (const DbError &e) {
        throw e.withMessage(
                QStringLiteral("Savienojumu ar datu bāzi neizdevās atjaunot. Mēģiniet vēlreiz "
                               "vēlāk.\n")
                + e.message());
    }
}

void Database::dropLostConnection() noexcept
{
    // Every transaction is detached through a copy of the list, and their errors are swallowed.
    // The attachment is then detached, or only released when detach fails, and the claim is given
    // up. m_lost makes start() reconnect instead of refusing.
    for (Transaction *t : std::vector<Transaction *>(m_transactions)) {
        try {
            t->detach();
        } catch (const DbError &) {
            // Its handle is let go all the same.
        }
    }
    if (IAttachment *a = std::exchange(m_attachment, nullptr)) {
        try {
            Status st;
            a->detach(&st);
        } catch (const FbException &) {
            a->release();
        }
    }
    m_claim.release();
    m_lost = true;
    qCWarning(detail::lcFb) << "connection to" << m_params.path << "lost";
}

namespace {

QString lostConnectionText()
{
    // Shared by watched, for an error that loses the link, and by Transaction::start, for a change
    // unit whose work went with the link.
    return QStringLiteral("Savienojums ar datu bāzi ir zudis. Tas, kas vēl nebija saglabāts "
                          "(arī šī darbība), nav saglabāts. Nākamā darbība savienosies ar "
                          "datu bāzi no jauna.");
}

} // namespace

template<typename F>
auto Database::watched(F &&f) -> decltype(f())
{
    // Works like guarded, but an error that loses the connection while attached first drops the
    // attachment and puts the lost-connection text before the engine's text. Other errors, and
    // lost-connection errors with nothing attached, are rethrown unchanged.
    try {
        return f();
    } catch (const FbException &e) {
        DbError error = detail::makeError(e);
        if (!error.connectionLost() || !m_attachment)
            throw error;
        dropLostConnection();
        throw error.withMessage(lostConnectionText() + QLatin1Char('\n') + error.message());
    }
}

void Database::create(const Sql &defaultCharset, const Sql &collation, int pageSize)
{
    // Refused while attached. Page size and an optional default charset are added to the ordinary
    // DPB built by buildDpb.
    if (m_attachment)
        throw DbError(QStringLiteral("Savienojums ar datu bāzi jau ir atvērts"));
    const QByteArray base = buildDpb();
    const QByteArray dpb = guarded([&] {
        Status st;
        const Disposed<IXpbBuilder> builder(detail::util()->getXpbBuilder(
                &st,
                IXpbBuilder::DPB,
                reinterpret_cast<const unsigned char *>(base.constData()),
                unsigned(base.size())));
        builder->insertInt(&st, isc_dpb_page_size, pageSize);
        if (!defaultCharset.isEmpty())
            builder->insertString(
                    &st, isc_dpb_set_db_charset, defaultCharset.text().toLatin1().constData());
        return QByteArray(reinterpret_cast<const char *>(builder->getBuffer(&st)),
                          int(builder->getBufferLength(&st)));
    });
    // The file is claimed only after the create has succeeded; if the claim is refused, the new
    // attachment is disconnected and the error rethrown.
    connectWith(m_params.path, dpb, true);
    m_lost = false;
    try {
        m_claim = LockFolderClaim(m_params.path, engineLockFolder());
    } catch (const DbError &) {
        disconnect();
        throw;
    }
    // The default collation is set only when both a charset and a collation are given, in a short
    // transaction of its own that is committed at once.
    if (!defaultCharset.isEmpty() && !collation.isEmpty()) {
        Transaction t(
                *this,
                TransactionParams{TransactionParams::Isolation::Concurrency, false, true, false});
        t.executeImmediate(Sql("ALTER CHARACTER SET %1 SET DEFAULT COLLATION %2")
                                   .arg(defaultCharset, collation));
        t.commit();
    }
}

void Database::drop()
{
    // Not attached: nothing to drop.
    if (!m_attachment)
        return;
    // Transactions are detached first, so none keeps a handle into the dropped database.
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        t->detach();
    guarded([&] {
        Status st;
        m_attachment->dropDatabase(&st);
        // m_attachment is cleared only when dropDatabase returns; a failure leaves the attachment
        // and the claim as they were.
        m_attachment = nullptr;
    });
    m_claim.release();
}

void Database::disconnect()
{
    // The lost mark clears even when nothing is attached, so a lost connection becomes a plain
    // disconnect, and start() then refuses instead of reconnecting.
    m_lost = false;
    if (!m_attachment)
        return;
    for (Transaction *t : std::vector<Transaction *>(m_transactions))
        t->detach();
    IAttachment *a = std::exchange(m_attachment, nullptr);
    // Let go once the engine has closed the file.
    const LockFolderClaim claim = std::move(m_claim);
    try {
        Status st;
        a->detach(&st);
    } catch (const FbException &e) {
        // A lost connection: give back what the client holds for it.
        a->release();
        detail::rethrow(e);
    }
}

void Database::registerTransaction(Transaction *t)
{
    // Database::~Database, drop, disconnect and dropLostConnection detach every pointer in this
    // list.
    m_transactions.push_back(t);
}

void Database::unregisterTransaction(Transaction *t)
{
    // Removes every occurrence; a pointer not in the list changes nothing.
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t),
                         m_transactions.end());
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database &db, TransactionParams params)
    : m_db(&db)
    , m_params(params)
{
    // Registered so that the database can detach it when the connection ends; the engine
    // transaction itself starts lazily, in handle().
    m_db->registerTransaction(this);
}

Transaction::~Transaction()
{
    // Orphaned queries have their statements freed and their back pointer nulled; orphaned
    // DataSets only lose the pointer. Then detach rolls back any open transaction, and the
    // transaction unregisters if its database still exists.
    const std::size_t children = m_queries.size() + m_dataSets.size();
    if (children > 0) {
        detail::reportOrphans("fb::Transaction", children);
        for (Query *q : m_queries) {
            q->releaseStatement();
            q->m_transaction = nullptr;
        }
        m_queries.clear();
        for (DataSet *d : m_dataSets)
            d->m_transaction = nullptr;
        m_dataSets.clear();
    }
    try {
        detach();
    } catch (const DbError &e) {
        qCWarning(detail::lcFb) << "transaction not ended at destruction:" << e.message();
    }
    if (m_db)
        m_db->unregisterTransaction(this);
}

Database &Transaction::database() const
{
    // m_db is null once the Database was destroyed first.
    if (!m_db)
        throw DbError(QStringLiteral("The transaction outlived its database"));
    return *m_db;
}

void Transaction::start()
{
    // Already running: start is a no-op.
    if (m_transaction)
        return;
    // The unit's work went with the lost connection: what follows in it must not land in a new
    // transaction as if it were the whole change.
    if (m_openUnits > 0)
        throw DbError(lostConnectionText(), isc_conn_lost, 0, {isc_conn_lost});
    // A connection dropped as lost is reconnected once here; one never opened, or disconnected on
    // purpose, is refused.
    if (!database().connected()) {
        if (!m_db->connectionLost())
            throw DbError(QStringLiteral("Nav savienojuma ar datu bāzi"));
        m_db->reconnect();
    }
    // guardFile runs before any new work, so a replaced file, or one open from another folder, is
    // caught when each transaction starts.
    m_db->guardFile();
    m_db->watched([&] {
        Status st;
        const Disposed<IXpbBuilder> tpb(
                detail::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        // The TPB holds read or write, the isolation, wait or nowait, and a lock timeout only when
        // waiting with a positive value. Record-version handling applies only to read committed.
        tpb->insertTag(&st, m_params.readOnly ? isc_tpb_read : isc_tpb_write);
        switch (m_params.isolation) {
        case TransactionParams::Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, m_params.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
            break;
        case TransactionParams::Isolation::Concurrency:
            tpb->insertTag(&st, isc_tpb_concurrency);
            break;
        case TransactionParams::Isolation::Consistency:
            tpb->insertTag(&st, isc_tpb_consistency);
            break;
        }
        tpb->insertTag(&st, m_params.wait ? isc_tpb_wait : isc_tpb_nowait);
        if (m_params.wait && m_params.lockTimeoutSeconds > 0)
            tpb->insertInt(&st, isc_tpb_lock_timeout, m_params.lockTimeoutSeconds);
        // m_transaction is set only when startTransaction returns.
        m_transaction = m_db->attachment()->startTransaction(
                &st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    });
}

ITransaction *Transaction::handle()
{
    // Every statement gets its transaction through here, so the first statement starts it.
    start();
    return m_transaction;
}

void Transaction::requireNoOpenUnit(const char *action) const
{
    // Ending the transaction with a unit open would end the unit's half-done change with it.
    if (m_openUnits > 0)
        throw DbError(QStringLiteral("Cannot %1 the transaction while a change in it is still open")
                              .arg(QLatin1String(action)));
}

void Transaction::addUndo(std::function<void()> undo)
{
    // With no unit open the undo is dropped; otherwise it goes to the innermost unit, the last one
    // in the list.
    if (!m_units.empty())
        m_units.back()->m_undo.push_back(std::move(undo));
}

void Transaction::loseCursors()
{
    for (Query *q : m_queries) {
        const bool reading = q->m_resultSet && !q->m_eof;
        // close() resets m_cursorLost, so the mark is set after it. A query that was still
        // mid-read then throws on its next fetch or field access, instead of reading a cursor of
        // an ended transaction.
        q->close();
        q->m_cursorLost = reading;
    }
}

void Transaction::endWork(bool commit)
{
    // Only a commit checks the file, since a rollback keeps nothing.
    if (commit)
        database().guardFile();
    // Cursors belong to the transaction and are closed before it ends.
    loseCursors();
    database().watched([&] {
        Status st;
        if (commit)
            m_transaction->commit(&st);
        else
            m_transaction->rollback(&st);
        // m_transaction clears only on success; if the link was lost, dropLostConnection has
        // already detached this transaction.
        m_transaction = nullptr;
    });
}

void Transaction::commit()
{
    // Never started: nothing to commit.
    if (!m_transaction)
        return;
    requireNoOpenUnit("commit");
    endWork(true);
}

void Transaction::commitRetaining()
{
    if (!m_transaction)
        return;
    requireNoOpenUnit("commit");
    database().guardFile();
    // A retaining commit keeps the handle and leaves the cursors open, so loseCursors is not
    // called.
    database().watched([&] {
        Status st;
        m_transaction->commitRetaining(&st);
    });
}

void Transaction::rollback()
{
    if (!m_transaction)
        return;
    requireNoOpenUnit("roll back");
    endWork(false);
}

void Transaction::rollbackRetaining()
{
    if (!m_transaction)
        return;
    requireNoOpenUnit("roll back");
    // Unlike the commits, a retaining rollback does not check the file first.
    database().watched([&] {
        Status st;
        m_transaction->rollbackRetaining(&st);
    });
}

void Transaction::abandonWork() noexcept
{
    // Nothing uncommitted may stay behind: retaining keeps the handle for the other windows; when
    // even that fails (a lost connection), the transaction goes.
    if (!m_transaction)
        return;
    try {
        Status st;
        m_transaction->rollbackRetaining(&st);
        return;
    } catch (const FbException &) {
        qCWarning(detail::lcFb, "rollback retaining failed, rolling back");
    }
    try {
        // detach rolls back, and when that fails it releases the handle, so m_transaction ends
        // null either way.
        detach();
    } catch (const DbError &e) {
        qCWarning(detail::lcFb) << "transaction not ended after a failed rollback:" << e.message();
    }
}

void Transaction::detach()
{
    // Statements are freed, not only closed, and a query that was mid-read is marked as having
    // lost its cursor.
    for (Query *q : m_queries) {
        const bool reading = q->m_resultSet && !q->m_eof;
        q->releaseStatement();
        q->m_cursorLost = reading;
    }
    if (m_transaction) {
        // m_transaction is cleared before the rollback; on failure the client handle is released
        // and the error rethrown.
        ITransaction *t = std::exchange(m_transaction, nullptr);
        try {
            Status st;
            t->rollback(&st);
        } catch (const FbException &e) {
            t->release();
            detail::rethrow(e);
        }
    }
}

void Transaction::executeImmediate(const Sql &sql)
{
    // handle() runs outside watched, so start's own checks and reconnect report their own errors.
    // The text goes in the connection's charset, with no input or output message.
    ITransaction *t = handle();
    m_db->watched([&] {
        Status st;
        m_db->attachment()->execute(&st,
                                    t,
                                    0,
                                    sqlBytes(*m_db, sql.text()).constData(),
                                    unsigned(m_db->dialect()),
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr);
    });
}

// ---------------------------------------------------------------------------------------------
// ChangeUnit

ChangeUnit::ChangeUnit(Transaction &transaction)
    : m_transaction(transaction)
{
    // Savepoint names stay unique when units open on several threads at once.
    static std::atomic<unsigned> counter{0};
    // Names run CU_1, CU_2 and so on. The SAVEPOINT runs before the counters change, so a failed
    // one leaves no unit registered.
    m_name = Sql("CU_") + Sql::number(++counter);
    m_transaction.executeImmediate("SAVEPOINT " + m_name);
    ++m_transaction.m_openUnits;
    // The newest unit is last in the list and counts as the innermost.
    m_transaction.m_units.push_back(this);
}

ChangeUnit::~ChangeUnit()
{
    // A unit that was neither committed nor rolled back is rolled back here.
    if (m_done)
        return;
    try {
        rollback();
    } catch (const DbError &) {
        // Logged by the rollback; nothing of the unit stays in the transaction.
    }
}

void ChangeUnit::finish()
{
    // Idempotent. It runs before any undo or server work, so the transaction's unit count is right
    // even when that work throws.
    if (!m_done) {
        m_done = true;
        --m_transaction.m_openUnits;
        auto &units = m_transaction.m_units;
        units.erase(std::remove(units.begin(), units.end(), this), units.end());
    }
}

void ChangeUnit::undoPosts() noexcept
{
    // Callbacks run newest first; a failing one is logged and skipped, and the list is emptied.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            qCWarning(detail::lcFb, "a posted row could not be put back into edit");
        }
    }
    m_undo.clear();
}

void ChangeUnit::commit(bool commitRetaining)
{
    // A unit already finished cannot be committed again.
    if (m_done)
        throw DbError(QStringLiteral("The change was already committed or rolled back"));
    // A commit retaining would also write the half-done change of an enclosing unit.
    if (commitRetaining && m_transaction.m_openUnits > 1)
        m_transaction.requireNoOpenUnit("commit");
    try {
        // If the release fails, the unit is rolled back and the release error rethrown.
        m_transaction.executeImmediate("RELEASE SAVEPOINT " + m_name);
    } catch (const DbError &) {
        try {
            rollback();
        } catch (const DbError &) {
            // Logged there; the caller learns why the commit failed.
        }
        throw;
    }
    finish();
    if (!commitRetaining) {
        // An enclosing unit that does not stay takes this one's change with it.
        if (!m_transaction.m_units.empty()) {
            auto &outer = m_transaction.m_units.back()->m_undo;
            std::move(m_undo.begin(), m_undo.end(), std::back_inserter(outer));
        }
        m_undo.clear();
        return;
    }
    try {
        // A failed retaining commit rolls back all of the transaction's uncommitted work through
        // abandonWork, then reopens the posted rows.
        m_transaction.commitRetaining();
    } catch (const DbError &) {
        // The savepoint is released: only rolling back the transaction's work removes the change.
        m_transaction.abandonWork();
        undoPosts();
        throw;
    }
    m_undo.clear();
}

void ChangeUnit::rollback()
{
    // Already finished: nothing to roll back.
    if (m_done)
        return;
    finish();
    undoPosts();
    // finish and the undos run first. A transaction that is no longer active, such as one dropped
    // with a lost link, has nothing left to roll back.
    if (!m_transaction.active())
        return;
    try {
        // Rolling back to the savepoint undoes the change, and releasing it removes the name. If
        // either fails, all of the transaction's work is abandoned and the error rethrown.
        m_transaction.executeImmediate("ROLLBACK TO SAVEPOINT " + m_name);
        m_transaction.executeImmediate("RELEASE SAVEPOINT " + m_name);
    } catch (const DbError &e) {
        qCWarning(detail::lcFb) << "rolling back a change failed:" << e.message();
        m_transaction.abandonWork();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// ParsedSql

ParsedSql ParsedSql::parse(const QString &sql)
{
    // Each :name outside quotes and comments becomes ?, and the names are collected upper-cased in
    // order, repeats included. For example, "a = :id OR b = :Id" gives "a = ? OR b = ?" with the
    // names ID, ID.
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or quoted name runs to its closing quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            // An unclosed quote runs to the end of the text; with j == n, mid copies only what is
            // left.
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.sql += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment is copied unchanged up to its newline, so a colon inside it is not a
            // parameter.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            j = j < 0 ? n : j + 2;
            out.sql += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += QLatin1Char('?');
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Query

Query::Query(Transaction &transaction, const Sql &sql)
    : m_transaction(&transaction)
{
    // The query is registered before setSql, so even a query that is never run is freed by its
    // transaction.
    m_transaction->m_queries.push_back(this);
    if (!sql.isEmpty())
        setSql(sql);
}

Query::~Query()
{
    try {
        // Errors are logged; then the query leaves its transaction's list, if that transaction
        // still exists.
        releaseStatement();
    } catch (const DbError &e) {
        qCWarning(detail::lcFb) << "statement not freed at destruction:" << e.message();
    }
    if (m_transaction) {
        auto &qs = m_transaction->m_queries;
        qs.erase(std::remove(qs.begin(), qs.end(), this), qs.end());
    }
}

Transaction &Query::tran() const
{
    // m_transaction is null once the transaction was destroyed first.
    if (!m_transaction)
        throw DbError(QStringLiteral("The query outlived its transaction: %1").arg(m_sqlText));
    return *m_transaction;
}

void Query::requireCursor() const
{
    // Set by loseCursors or detach for a cursor cut short; close and releaseStatement clear it.
    if (m_cursorLost)
        throw DbError(QStringLiteral("The transaction was committed or rolled back while its rows"
                                     " were being read: %1")
                              .arg(m_sqlText));
}

void Query::setSql(const Sql &sql)
{
    // Any old statement is freed first. With parameter checking off, the text is passed as written
    // and has no names.
    releaseStatement();
    m_sql = sql;
    m_sqlText = sql.text();
    m_parsed = m_paramCheck ? ParsedSql::parse(m_sqlText) : ParsedSql{m_sqlText, {}};
}

void Query::releaseStatement()
{
    // The cursor is closed first, then the metadata released and the statement freed. If freeing
    // fails, only the client handle is released.
    close();
    Status st;
    try {
        if (m_inMeta)
            m_inMeta->release();
        if (m_outMeta)
            m_outMeta->release();
        if (m_statement)
            m_statement->free(&st);
    } catch (const FbException &) {
        // A statement of a lost connection: the server's handle is gone, the client's is not.
        qCInfo(detail::lcFb, "statement of a lost connection released");
        m_statement->release();
    }
    m_inMeta = nullptr;
    m_outMeta = nullptr;
    m_statement = nullptr;
    m_columns.clear();
    // Clearing m_cursorLost here is why detach sets the mark after calling this.
    m_cursorLost = false;
}

void Query::prepare()
{
    releaseStatement();
    // m_paramCheck may have changed since setSql, so the text to prepare is made to match it
    // again.
    if (!m_paramCheck)
        m_parsed = ParsedSql{m_sqlText, {}};
    Database &db = tran().database();
    ITransaction *t = tran().handle();
    db.watched([&] {
        Status st;
        // The metadata is prefetched. The output buffer is sized for the output message, and the
        // columns are described with the connection's default text kind.
        m_statement = db.attachment()->prepare(&st,
                                               t,
                                               0,
                                               sqlBytes(db, m_parsed.sql).constData(),
                                               unsigned(db.dialect()),
                                               IStatement::PREPARE_PREFETCH_METADATA);
        m_statementType = m_statement->getType(&st);
        m_inMeta = m_statement->getInputMetadata(&st);
        m_outMeta = m_statement->getOutputMetadata(&st);
        m_columns = detail::describe(m_outMeta, detail::connectionTextKind(db.params().lcCtype));
        m_outBuffer.assign(m_outMeta->getMessageLength(&st), 0);
    });
}

void Query::ensurePrepared()
{
    // Prepared only once; setSql or releaseStatement forces a new prepare.
    if (!m_statement)
        prepare();
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Keys are upper-cased to match the names that parse collects. Values stay across runs and
    // across setSql until clearParams.
    m_values.insert(name.toUpper(), value);
}

void Query::setParams(const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        setParam(it.key(), it.value());
}

QStringList Query::paramNames() const
{
    // Distinct names, in order of first appearance.
    QStringList names;
    for (const QString &n : m_parsed.names)
        if (!names.contains(n))
            names << n;
    return names;
}

bool Query::hasParam(const QString &name) const
{
    return m_parsed.names.contains(name.toUpper());
}

void Query::clearParams()
{
    m_values.clear();
}

namespace {

// Added away from zero before llround. For example, 1.005 at scale -2 gives r =
// 100.49999999999999, which the nudge lifts to 100.5000001, so 101 is stored (1.01).
constexpr double RoundingNudge = 1e-7;
// The longest text a Firebird VARCHAR holds.
constexpr qsizetype MaxTextBytes = 32765;

using MetadataPtr = Released<IMessageMetadata>;

void writeBlob(IAttachment *attachment,
               ITransaction *transaction,
               ISC_QUAD *id,
               const QByteArray &content)
{
    // The blob is written in 32 KiB segments to a new blob whose id goes into *id; empty content
    // gives an empty blob. On failure the blob is cancelled and the write's error rethrown.
    Status st;
    Released<IBlob> blob(attachment->createBlob(&st, transaction, id, 0, nullptr));
    try {
        for (qsizetype at = 0; at < content.size(); at += 32768) {
            const qsizetype len = std::min<qsizetype>(32768, content.size() - at);
            blob->putSegment(&st, unsigned(len), content.constData() + at);
        }
        blob->close(&st);
        blob.release(); // close() gave it back
    } catch (const FbException &) {
        try {
            Status cancel;
            blob->cancel(&cancel);
            blob.release();
        } catch (const FbException &) {
            // The write's own error follows.
            qCWarning(detail::lcFb, "cancelling a failed blob write failed");
        }
        throw;
    }
}

// A parameter's text in the bytes of its character set, composed (NFC) first. Text of the code
// page that a statement would store is refused rather than stored with substitutes: every door
// binds through here. A look-up stores nothing, and its text with substitutes finds nothing, as
// a name typed in another script should. Text for OCTETS is bytes as the system keeps them, and
// those come as QByteArray, untouched.
QByteArray encodeText(const QString &name, const QString &text, TextKind kind, bool stores)
{
    if (kind == TextKind::Utf8)
        return text.toUtf8();
    // Text for OCTETS is converted through Win1257; byte values never reach this function.
    if (kind == TextKind::Octets)
        return platform::toWin1257(text);
    // Text the code page holds is composed already: it has no combining marks.
    if (auto bytes = platform::exactWin1257(text))
        return *std::move(bytes);
    const QString composed = platform::composed(text);
    if (auto bytes = platform::exactWin1257(composed))
        return *std::move(bytes);
    // A look-up takes substitutes rather than failing.
    if (!stores)
        return platform::toWin1257(composed);
    throw CodePageError(name, platform::charsNotInWin1257(composed));
}

qint64 encodeDate(const QDate &d)
{
    // Subtracting 2400001 from the Julian day number gives the engine's day count, the modified
    // Julian day.
    return d.toJulianDay() - 2400001;
}

quint32 encodeTime(const QTime &t)
{
    // The engine counts time in tenths of a millisecond. For example, 00:00:01.5 is 1500 ms, so
    // 15000.
    return quint32(t.msecsSinceStartOfDay()) * 10u;
}

} // namespace

IMessageMetadata *Query::bindInput(std::vector<unsigned char> &buffer)
{
    // The message is described anew for the values at hand: text goes as VARCHAR of its real
    // length, other values in their own type, and Firebird converts to the parameter's type.
    Database &db = tran().database();
    const TextKind connectionKind = detail::connectionTextKind(db.params().lcCtype);
    // Any statement other than a select counts as storing, so encodeText refuses characters
    // outside the code page; a select takes substitutes.
    const bool stores = m_statementType != isc_info_sql_stmt_select
                        && m_statementType != isc_info_sql_stmt_select_for_upd;
    Status st;
    const unsigned count = m_inMeta->getCount(&st);
    // Every ? needs a collected name. With parameter checking off the names are empty, so any ?
    // fails here.
    if (count != unsigned(m_parsed.names.size()))
        throw DbError(QStringLiteral("Parameter count mismatch in: %1").arg(m_sqlText));

    struct Prepared
    {
        bool null = true;
        QByteArray bytes;
    };
    std::vector<Prepared> values(count);
    const Released<IMetadataBuilder> builder(m_inMeta->getBuilder(&st));
    for (unsigned i = 0; i < count; ++i) {
        const QString &name = m_parsed.names.at(int(i));
        if (!m_values.contains(name))
            throw DbError(QStringLiteral("No value for parameter :%1").arg(name));
        const QVariant v = m_values.value(name);
        const unsigned type = m_inMeta->getType(&st, i) & ~1u;
        const int scale = m_inMeta->getScale(&st, i);
        const TextKind kind = detail::textKindFor(m_inMeta->getCharSet(&st, i), connectionKind);
        Prepared &p = values[i];
        // A null text parameter is described again as VARCHAR(1), so its length is valid; other
        // types keep their prepared description. The null flag is written further down.
        if (v.isNull() || !v.isValid()) {
            if (type == SQL_VARYING || type == SQL_TEXT) {
                builder->setType(&st, i, SQL_VARYING);
                builder->setLength(&st, i, 1);
            }
            continue;
        }
        p.null = false;
        auto refuse = [&](const QString &why) {
            throw DbError(QStringLiteral("Parametra :%1 vērtība %2").arg(name, why));
        };
        auto setText = [&](const QByteArray &bytes) {
            // Longer text would be cut (its length travels in 16 bits) or truncated by the server.
            if (bytes.size() > MaxTextBytes)
                refuse(QStringLiteral("ir %1 baitu gara, vairāk nekā tekstā ietilpst (%2)")
                               .arg(bytes.size())
                               .arg(MaxTextBytes));
            // The column length is in bytes and is checked only for text columns. A non-text
            // target gets charset NONE, so the server converts the bytes as given.
            const qsizetype column = m_inMeta->getLength(&st, i);
            if ((type == SQL_VARYING || type == SQL_TEXT) && bytes.size() > column)
                refuse(QStringLiteral("ir %1 baitu gara, vairāk nekā laukā ietilpst (%2)")
                               .arg(bytes.size())
                               .arg(column));
            p.bytes = bytes;
            builder->setType(&st, i, SQL_VARYING);
            // The length is at least 1, even for empty text.
            builder->setLength(&st, i, unsigned(std::max<qsizetype>(1, bytes.size())));
            if (type != SQL_VARYING && type != SQL_TEXT)
                builder->setCharSet(&st, i, 0);
        };
        auto setFixed = [&](unsigned t, int sc, const void *data, unsigned len) {
            builder->setType(&st, i, t);
            builder->setScale(&st, i, sc);
            builder->setLength(&st, i, len);
            p.bytes = QByteArray(static_cast<const char *>(data), int(len));
        };
        // A blob parameter is written first, into a new blob of this transaction, and only its id
        // goes into the message; the prepared blob type stays.
        if (type == SQL_BLOB) {
            const QByteArray content = v.typeId() == QMetaType::QByteArray
                                               ? v.toByteArray()
                                               : encodeText(name, v.toString(), kind, stores);
            ISC_QUAD id;
            writeBlob(db.attachment(), tran().handle(), &id, content);
            p.bytes = QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            setText(v.toByteArray());
            break;
        case QMetaType::QString:
            setText(encodeText(name, v.toString(), kind, stores));
            break;
        case QMetaType::QDate: {
            // A date goes as a timestamp at midnight, and the server converts it to the
            // parameter's type.
            const ISC_TIMESTAMP ts{ISC_DATE(encodeDate(v.toDate())), 0};
            setFixed(SQL_TIMESTAMP, 0, &ts, sizeof ts);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const ISC_TIMESTAMP ts{ISC_DATE(encodeDate(dt.date())), encodeTime(dt.time())};
            setFixed(SQL_TIMESTAMP, 0, &ts, sizeof ts);
            break;
        }
        case QMetaType::QTime: {
            const ISC_TIME t = encodeTime(v.toTime());
            setFixed(SQL_TYPE_TIME, 0, &t, sizeof t);
            break;
        }
        case QMetaType::Bool:
            // For a text column a boolean becomes "T" or "F".
            if (type == SQL_TEXT || type == SQL_VARYING)
                setText(v.toBool() ? "T" : "F");
            else {
                const char b = v.toBool() ? 1 : 0;
                setFixed(SQL_BOOLEAN, 0, &b, 1);
            }
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            const bool exact = type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
            // No column may hold NaN or an infinity, a DOUBLE PRECISION one no more than a
            // NUMERIC: every sum and comparison over it would go wrong.
            if (!std::isfinite(d))
                refuse(QStringLiteral("nav skaitlis"));
            // Only integer columns with a negative scale take the exact path; other columns get a
            // DOUBLE, and the server converts it.
            if (exact && scale < 0) {
                // Exact decimal: round half away from zero at the column's scale.
                const double r = d * std::pow(10.0, -scale);
                // Beyond the column's storage the conversion below would wrap round.
                const double limit = type == SQL_SHORT  ? 32767.5
                                     : type == SQL_LONG ? 2147483647.5
                                                        : 9223372036854775807.0; // 2^63
                // The scaled value must stay below the type's maximum plus one half. For example,
                // a SMALLINT column at scale -2 refuses 400.00, since r = 40000 is at least
                // 32767.5.
                if (std::fabs(r) >= limit)
                    refuse(QStringLiteral("%1 neietilpst laukā").arg(d, 0, 'g', 17));
                const qint64 raw = std::llround(r + std::copysign(RoundingNudge, r));
                // The value is sent as an INT64 with the column's scale, and the server narrows it
                // to the column's type.
                setFixed(SQL_INT64, scale, &raw, sizeof raw);
            } else {
                setFixed(SQL_DOUBLE, 0, &d, sizeof d);
            }
            break;
        }
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            const qint64 raw = v.toLongLong();
            setFixed(SQL_INT64, 0, &raw, sizeof raw);
            break;
        }
        default:
            // Other types that convert to int go as INT64; everything else goes as text.
            if (v.canConvert<int>() && v.typeId() != QMetaType::QString) {
                const qint64 raw = v.toLongLong();
                setFixed(SQL_INT64, 0, &raw, sizeof raw);
            } else {
                setText(encodeText(name, v.toString(), kind, stores));
            }
            break;
        }
    }
    // The builder's new description sizes the buffer. Null flags are -1 or 0, and VARCHAR values
    // get their 2-byte length before the bytes. The caller owns the returned metadata.
    MetadataPtr meta(builder->getMetadata(&st));
    buffer.assign(meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < count; ++i) {
        const Prepared &p = values[i];
        unsigned char *base = buffer.data();
        short nullFlag = p.null ? -1 : 0;
        std::memcpy(base + meta->getNullOffset(&st, i), &nullFlag, sizeof nullFlag);
        if (p.null)
            continue;
        unsigned char *at = base + meta->getOffset(&st, i);
        if ((meta->getType(&st, i) & ~1u) == SQL_VARYING) {
            const quint16 len = quint16(p.bytes.size());
            std::memcpy(at, &len, 2);
            std::memcpy(at + 2, p.bytes.constData(), size_t(p.bytes.size()));
        } else {
            std::memcpy(at, p.bytes.constData(), size_t(p.bytes.size()));
        }
    }
    return meta.release();
}

void Query::open()
{
    close();
    ensurePrepared();
    // A statement other than a select runs through exec. If it returns columns, its single output
    // row reads like a one-row open result.
    if (m_statementType != isc_info_sql_stmt_select
        && m_statementType != isc_info_sql_stmt_select_for_upd) {
        exec();
        m_singleRowOpen = !m_columns.empty();
        m_eof = !m_singleRowOpen;
        return;
    }
    std::vector<unsigned char> input;
    // guarded turns engine errors from bindInput's metadata calls into DbError. MetadataPtr
    // releases the message description when open returns.
    const MetadataPtr inMeta(guarded([&] { return bindInput(input); }));
    tran().database().watched([&] {
        Status st;
        m_resultSet = m_statement->openCursor(
                &st, tran().handle(), inMeta.get(), input.data(), m_outMeta, 0);
    });
    m_eof = false;
    // The first row is fetched at once, so field() reads it without a next(); eof is set when
    // there is none.
    next();
}

void Query::next()
{
    requireCursor();
    // With no cursor, as after a single-row open, next only sets eof.
    if (!m_resultSet) {
        m_eof = true;
        return;
    }
    // One status is made per query and reused for every row and its blobs.
    if (!m_fetchStatus)
        m_fetchStatus = std::make_unique<Status>();
    Database &db = tran().database();
    const bool fetched = db.watched([&] {
        // Any result other than RESULT_OK, such as no data at the end, ends the fetch.
        if (m_resultSet->fetchNext(&*m_fetchStatus, m_outBuffer.data()) != IStatus::RESULT_OK)
            return false;
        m_row = detail::packRow(m_columns,
                                m_outBuffer.data(),
                                db.attachment(),
                                tran().handle(),
                                &*m_fetchStatus,
                                m_deferredBlobs);
        return true;
    });
    if (fetched)
        return;
    m_eof = true;
    m_row = PackedRow();
}

std::vector<PackedRow> Query::allRows()
{
    std::vector<PackedRow> rows;
    detail::DeferredBlobs deferred;
    // Deferral is on only while rows are collected, and deferred.row counts them, so each note
    // names its index in rows. The pointer is reset on an exception, so a later next() does not
    // note into a dead local.
    m_deferredBlobs = &deferred;
    try {
        for (const Query &row : this->rows()) {
            rows.push_back(row.currentRow());
            ++deferred.row;
        }
    } catch (...) {
        m_deferredBlobs = nullptr;
        throw;
    }
    m_deferredBlobs = nullptr;
    // The deferred blobs are read under watched after the last row.
    tran().database().watched([&] {
        detail::readDeferredBlobs(deferred, rows, tran().database().attachment(), tran().handle());
    });
    return rows;
}

void Query::close()
{
    // The flags reset even with no cursor. If closing the cursor fails, only its handle is
    // released.
    m_cursorLost = false;
    m_singleRowOpen = false;
    m_eof = true;
    if (m_resultSet) {
        IResultSet *rs = std::exchange(m_resultSet, nullptr);
        try {
            Status st;
            rs->close(&st);
        } catch (const FbException &) {
            qCInfo(detail::lcFb, "cursor of a lost connection released");
            rs->release();
        }
    }
}

void Query::exec()
{
    close();
    ensurePrepared();
    std::vector<unsigned char> input;
    const MetadataPtr inMeta(guarded([&] { return bindInput(input); }));
    Database &db = tran().database();
    db.watched([&] {
        Status st;
        ITransaction *t = tran().handle();
        // An output message is passed only for a statement that returns columns. Its one row is
        // packed at once, and its blobs are read immediately, without deferral.
        const bool hasOutput = !m_columns.empty();
        m_statement->execute(&st,
                             t,
                             inMeta.get(),
                             input.data(),
                             hasOutput ? m_outMeta : nullptr,
                             hasOutput ? m_outBuffer.data() : nullptr);
        m_rowsAffected = unsigned(m_statement->getAffectedRecords(&st));
        if (hasOutput)
            m_row = detail::packRow(m_columns, m_outBuffer.data(), db.attachment(), t);
    });
}

int Query::fieldIndex(const QString &name) const
{
    // Returns the first column whose alias matches, ignoring case, or -1 when none does.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

FieldValue Query::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Lauks '%1' nav atrasts").arg(name));
    return field(i);
}

FieldValue Query::field(int index) const
{
    if (index < 0 || index >= int(m_columns.size()))
        throw DbError(QStringLiteral("Field index %1 out of range").arg(index));
    requireCursor();
    const Column &c = m_columns[size_t(index)];
    // An empty row, before the first fetch or after eof, gives a null value that still carries the
    // column.
    if (m_row.isEmpty())
        return FieldValue(&c, QVariant());
    return fieldValue(c, m_row, index);
}

QVariant Query::scalar()
{
    open();
    // Opens, takes the first column of the first row, then closes; no row gives an invalid
    // QVariant.
    const QVariant v = eof() ? QVariant() : field(0).value();
    close();
    return v;
}

} // namespace fb
