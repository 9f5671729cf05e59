/*
 * Reads an Excel 97-2003 compound file without FreeXL: it finds the "Workbook" or "Book" stream,
 * reads its globals substream and then walks each sheet's substream. The globals give the 1904
 * date mode, each sheet's BOF offset, the number format of each XF, the date kinds of custom
 * formats, and the shared texts whose characters span more than two records. The sheet walk
 * collects every formula cell with its saved result: a number, a date or time as text, 0 or 1, an
 * empty value, or the text from the STRING record that follows. It also finds the first cell that
 * shows one of those long shared texts. One Budget, shared by all sheets, bounds the bytes walked
 * and the formula cells kept, and sheets listed twice are refused. Both freexl*Text helpers bring
 * FreeXL's time and date texts in line with the calendar dayText() writes.
 */
#include "platform/sheets/tools/biffscan.h"

#include "platform/sheets/sheetstream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace sheets::scan {

namespace {

using Bytes = std::vector<unsigned char>;

// Chain entries at or above this value end a chain or mark a special sector. The loops below
// compare with < EndOfChain, so they keep only real sector numbers.
constexpr std::uint32_t EndOfChain = 0xFFFFFFFEu;

// Little-endian reads. Callers must already have checked that 2 or 4 bytes remain.
std::uint16_t u16(const unsigned char *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
           | (std::uint32_t(p[3]) << 24);
}

// The whole file is read into memory. The result is true once the file has opened, whatever the
// reads after that returned.
bool readFile(const char *path, Bytes &data)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// The compound file's streams; every sector number and chain is checked against the file.
class Compound
{
public:
    // Holds a reference to the file's bytes, which must outlive every call to open() and stream().
    explicit Compound(const Bytes &file)
        : m_file(file)
    {}

    bool open()
    {
        // Anything smaller than one 512-byte header cannot be a compound file.
        if (m_file.size() < 512)
            return false;
        const unsigned char *h = m_file.data();
        const std::uint16_t shift = u16(h + 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        // The header's shift is 9 or 12, giving 512- or 4096-byte sectors.
        m_sector = std::size_t(1) << shift;
        // A 10240-byte file with 512-byte sectors gives 20. Sector n lies at (n + 1) * m_sector,
        // so sector numbers from 0 up to 18 fit in that file.
        m_sectors = m_file.size() / m_sector; // the header takes the first one
        std::vector<std::uint32_t> fatSectors;
        // The header itself lists up to 109 FAT sectors; any more come from the DIFAT chain below.
        for (int i = 0; i < 109; ++i)
            if (u32(h + 0x4C + 4 * i) < EndOfChain)
                fatSectors.push_back(u32(h + 0x4C + 4 * i));
        std::uint32_t difat = u32(h + 0x44);
        // The walk takes at most m_sectors steps, so a DIFAT chain that loops still ends. The last
        // 4 bytes of each DIFAT sector are the link to the next one, not a FAT sector.
        for (std::size_t n = 0; difat < EndOfChain && n < m_sectors; ++n) {
            const unsigned char *s = sector(difat);
            if (!s)
                return false;
            for (std::size_t i = 0; i + 1 < m_sector / 4; ++i)
                if (u32(s + 4 * i) < EndOfChain)
                    fatSectors.push_back(u32(s + 4 * i));
            difat = u32(s + m_sector - 4);
        }
        // More FAT sectors than the file has sectors cannot be real, and the check keeps m_fat
        // from growing past the file.
        if (fatSectors.size() > m_sectors)
            return false;
        for (std::uint32_t f : fatSectors) {
            const unsigned char *s = sector(f);
            if (!s)
                return false;
            for (std::size_t i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(u32(s + 4 * i));
        }
        Bytes directory;
        // The directory is a chain in the FAT that starts at the sector the header names.
        if (!chain(u32(h + 0x30), m_fat, m_sector, nullptr, directory))
            return false;
        m_directory = std::move(directory);
        m_miniCutoff = u32(h + 0x38);
        Bytes miniFat;
        // The mini FAT is optional: a file without one can still read every stream held in full
        // sectors.
        if (u32(h + 0x3C) < EndOfChain && !chain(u32(h + 0x3C), m_fat, m_sector, nullptr, miniFat))
            return false;
        for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(u32(miniFat.data() + i));
        // There must be at least one 128-byte directory entry, because stream() takes the mini
        // stream's start from the first entry.
        return m_directory.size() >= 128;
    }

    // The stream named `name` (ASCII, any case), or false.
    bool stream(const char *name, Bytes &out)
    {
        const std::size_t length = std::strlen(name);
        for (std::size_t at = 0; at + 128 <= m_directory.size(); at += 128) {
            const unsigned char *e = m_directory.data() + at;
            // Only stream entries (type 2) are looked at, and only those whose stored name length,
            // in bytes with the UTF-16 terminator, fits: "Workbook" needs 18.
            if (e[0x42] != 2 || u16(e + 0x40) != 2 * (length + 1))
                continue;
            bool same = true;
            for (std::size_t i = 0; i < length && same; ++i) {
                const std::uint16_t c = u16(e + 2 * i);
                // The comparison is ASCII only and ignores case. Any character of 128 or above in
                // the entry's name fails the match.
                same = c < 128 && std::tolower(c) == std::tolower(name[i]);
            }
            if (!same)
                continue;
            const std::uint32_t start = u32(e + 0x74);
            const std::uint32_t size = u32(e + 0x78);
            // Streams at or above the cutoff live in whole sectors; smaller ones live in 64-byte
            // pieces of the mini stream.
            if (size >= m_miniCutoff)
                return chain(start, m_fat, m_sector, nullptr, out) && trim(out, size);
            Bytes mini;
            // The mini stream is the chain that starts at the first directory entry's start
            // sector.
            if (!chain(u32(m_directory.data() + 0x74), m_fat, m_sector, nullptr, mini))
                return false;
            return chain(start, m_miniFat, 64, &mini, out) && trim(out, size);
        }
        return false;
    }

private:
    const unsigned char *sector(std::uint32_t n) const
    {
        // Sector n needs (n + 2) sectors' worth of file, because the header takes the first one.
        // With 512-byte sectors, sector 0 needs at least 1024 bytes.
        if ((std::size_t(n) + 2) * m_sector > m_file.size())
            return nullptr;
        return m_file.data() + (std::size_t(n) + 1) * m_sector;
    }
    // A chain of sectors from `table`; from `mini` (the mini stream) when given, else the file.
    bool chain(std::uint32_t start,
               const std::vector<std::uint32_t> &table,
               std::size_t size,
               const Bytes *mini,
               Bytes &out) const
    {
        // A chain longer than the sectors there are runs in a circle.
        const std::size_t sectors = mini ? mini->size() / size : m_sectors;
        std::uint32_t n = start;
        // Each step must name an index inside `table` and stay within the sector count, so an
        // entry that points out of range fails, and so does a chain that loops.
        for (std::size_t steps = 0; n != EndOfChain; ++steps) {
            if (n >= table.size() || steps >= sectors)
                return false;
            const unsigned char *p = nullptr;
            if (mini) {
                // A mini sector must lie wholly inside the mini stream that has been read.
                if ((std::size_t(n) + 1) * size > mini->size())
                    return false;
                p = mini->data() + std::size_t(n) * size;
            } else if (!(p = sector(n))) {
                return false;
            }
            out.insert(out.end(), p, p + size);
            n = table[n];
        }
        return true;
    }
    static bool trim(Bytes &out, std::uint32_t size)
    {
        // A chain always comes out as whole sectors, so the stream's declared size cuts it back. A
        // chain shorter than that size is refused.
        if (out.size() < size)
            return false;
        out.resize(size);
        return true;
    }

    const Bytes &m_file;
    std::size_t m_sector = 512;
    std::size_t m_sectors = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    Bytes m_directory;
    std::uint32_t m_miniCutoff = 4096;
};

struct Record
{
    std::uint16_t type = 0;
    const unsigned char *data = nullptr;
    std::uint16_t size = 0;
};

class Records
{
public:
    // A walk over 4-byte-header records (type, then length) that starts at `at`. Copying a walk
    // gives a look-ahead that can be dropped or assigned back.
    Records(const Bytes &stream, std::size_t at)
        : m_stream(&stream)
        , m_at(at)
    {}
    bool next(Record &r)
    {
        const Bytes &s = *m_stream;
        // `m_at` may lie past the end when a sheet offset points outside the stream; that ends the
        // walk and reads nothing.
        if (m_at > s.size() || s.size() - m_at < 4)
            return false;
        // A record that does not fit leaves `r` as it was.
        const std::uint16_t size = u16(s.data() + m_at + 2);
        if (s.size() - m_at - 4 < size)
            return false;
        r.type = u16(s.data() + m_at);
        r.size = size;
        r.data = s.data() + m_at + 4;
        m_at += 4 + std::size_t(size);
        // A copy carries its count with it, so assigning a look-ahead back keeps walked() counting
        // every byte read.
        m_walked += 4 + std::size_t(size);
        return true;
    }
    // Bytes of the records read so far, by this walk and the walks it was copied from.
    std::size_t walked() const { return m_walked; }

private:
    const Bytes *m_stream;
    std::size_t m_at;
    std::size_t m_walked = 0;
};

enum : std::uint16_t {
    Formula = 0x0006,
    Eof = 0x000A,
    DateMode = 0x0022,
    Continue = 0x003C,
    BoundSheet = 0x0085,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    String = 0x0207,
    Bof = 0x0809,
    Format = 0x041E,
};

// Writes one code point as UTF-8. For example, 0xE9 falls in the two-byte range and gives 0xC3
// 0xA9.
void putUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A BIFF8 text that may go on in CONTINUE records, each starting with its own flag byte.
// Counts the records its characters take; the text itself is kept only when `text` is given.
class SpreadText
{
public:
    // Holds a reference to the record list, which must outlive it. `m_at` counts bytes within the
    // current record's data.
    explicit SpreadText(const std::vector<Record> &parts)
        : m_parts(parts)
    {}
    std::size_t part() const { return m_part; }
    bool atEnd() const { return m_part >= m_parts.size(); }
    void seek(std::size_t part, std::size_t at)
    {
        m_part = part;
        m_at = at;
    }

    bool byte(unsigned char &b)
    {
        // Used for lengths, flags and run data: these cross into the next record with no flag byte
        // to read.
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size) {
            ++m_part;
            m_at = 0;
        }
        if (m_part >= m_parts.size())
            return false;
        b = m_parts[m_part].data[m_at++];
        return true;
    }
    bool skip(std::size_t n)
    {
        unsigned char b;
        for (; n > 0; --n)
            if (!byte(b))
                return false;
        return true;
    }
    bool word(std::uint32_t &w, int bytes)
    {
        w = 0;
        for (int i = 0; i < bytes; ++i) {
            unsigned char b;
            if (!byte(b))
                return false;
            w |= std::uint32_t(b) << (8 * i);
        }
        return true;
    }

    // Characters after the flags byte was read; `records` is how many records they took.
    bool characters(std::uint32_t count, bool wide, std::size_t &records, std::string *text)
    {
        // On entry the records count as 1, the one where the characters begin.
        records = 1;
        std::uint32_t pending = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The boundary is checked only before a character. When a character ends a record, the
            // next one, if any, begins with its own flags byte, which sets whether it is 1 or 2
            // bytes wide.
            if (m_part < m_parts.size() && m_at >= m_parts[m_part].size) {
                // A new record: the rest comes with its own flag byte.
                ++m_part;
                m_at = 0;
                if (m_part >= m_parts.size())
                    return false;
                ++records;
                unsigned char flags;
                if (!byte(flags))
                    return false;
                wide = flags & 1;
            }
            std::uint32_t c;
            if (!word(c, wide ? 2 : 1))
                return false;
            if (!text)
                continue;
            // A high surrogate waits for a low one: 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600. A surrogate that is left on its own becomes U+FFFD.
            if (pending && c >= 0xDC00 && c <= 0xDFFF) {
                putUtf8(*text, 0x10000 + ((pending - 0xD800) << 10) + (c - 0xDC00));
                pending = 0;
                continue;
            }
            if (pending)
                putUtf8(*text, 0xFFFD);
            pending = 0;
            if (c >= 0xD800 && c <= 0xDBFF)
                pending = c;
            else
                putUtf8(*text, c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : c);
        }
        if (text && pending)
            putUtf8(*text, 0xFFFD);
        return true;
    }

private:
    const std::vector<Record> &m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};

// Shared texts that FreeXL cannot read, with their lengths: their characters take more than two
// records.
std::map<std::uint32_t, std::uint32_t> unreadableSharedTexts(const std::vector<Record> &sst)
{
    std::map<std::uint32_t, std::uint32_t> found;
    // A first record shorter than 8 bytes cannot hold the SST's two counts, so nothing is
    // reported.
    if (sst.empty() || sst.front().size < 8)
        return found;
    SpreadText in(sst);
    in.seek(0, 8);
    // The count at offset 4 is the number of texts stored. The first 8 bytes are skipped before
    // reading them.
    const std::uint32_t count = u32(sst.front().data + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length, runs = 0, extra = 0;
        unsigned char flags;
        // Each text is a 16-bit length and a flags byte, then, when the flags have them, a run
        // count (0x08) and an extra size (0x04), then the characters, the runs and the extra data.
        if (!in.word(length, 2) || !in.byte(flags))
            break;
        if (((flags & 0x08) && !in.word(runs, 2)) || ((flags & 0x04) && !in.word(extra, 4)))
            break;
        std::size_t records = 0;
        if (!in.characters(length, flags & 1, records, nullptr))
            break;
        // A text found long is keyed by its SST index. Data that runs out ends the scan and keeps
        // whatever was found so far.
        if (records > 2)
            found[i] = length;
        // Each formatting run is 4 bytes, and these and the extra bytes come after the characters.
        if (!in.skip(std::size_t(runs) * 4 + extra))
            break;
    }
    return found;
}

// Date, date-time or time as FreeXL judges a number format (0: none of them).
int dateKindOfFormat(const std::string &format)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (char c : format) {
        // OR with 0x20 lower-cases ASCII letters, so "YYYY" counts as 'y'.
        switch (c | 0x20) {
        case 'y':
            ++y;
            break;
        case 'm':
            ++m;
            break;
        case 'd':
            ++d;
            break;
        case 'h':
            ++h;
            break;
        case 's':
            ++s;
            break;
        default:
            break;
        }
    }
    // "dd.mm.yyyy" has y, m and d but no h, so it is a Date. "hh:mm" is a Time. A lone "m" is none
    // of them.
    if (y && m && d && h)
        return stream::DateTime;
    if ((y && m) || (m && d))
        return stream::Date;
    if ((h && m) || (m && s))
        return stream::Time;
    return 0;
}

int dateKindOfBuiltIn(std::uint16_t format)
{
    // Only the numbers of built-in formats are tested here; their texts are never looked at.
    if (format >= 14 && format <= 17)
        return stream::Date;
    if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47))
        return stream::Time;
    if (format == 22)
        return stream::DateTime;
    return 0;
}

// A serial day and time as FreeXL writes them ("YYYY-MM-DD", " HH:MM:SS").
std::string dayText(std::int64_t serial, bool from1904)
{
    // Days since 1970-01-01 of the serial day; the 1900 system counts 29 February 1900.
    std::int64_t days;
    // The 1900 system adds one day below serial 60 and gives serial 60 a fixed text, so dates on
    // either side of it keep their usual numbers.
    if (from1904)
        days = serial - 24107;
    else if (serial >= 61)
        days = serial - 25569;
    else if (serial == 60)
        return "1900-02-29";
    else
        days = serial - 25568;
    // Civil date from days (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", int(year), int(month), int(day));
    return buffer;
}

std::string timeText(double fraction)
{
    // Rounded within the day: 23:59:59.5 is still the day's, never "24:00:00".
    long seconds = std::min(std::lround(fraction * 86400), 86399L);
    char buffer[32];
    std::snprintf(buffer,
                  sizeof buffer,
                  "%02ld:%02ld:%02ld",
                  seconds / 3600,
                  seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

struct Globals
{
    bool biff8 = false;
    bool from1904 = false;
    // These are the stream positions of each sheet's BOF, in the order the sheets are listed.
    std::vector<std::uint32_t> sheetOffsets;
    // Indexed by XF number: each entry is the number format of that XF.
    std::vector<std::uint16_t> xfFormats;
    std::map<std::uint16_t, int> formatKinds;
    std::map<std::uint32_t, std::uint32_t> longTexts;

    int dateKind(std::uint16_t xf) const
    {
        // An XF index with no record counts as no date kind.
        if (xf >= xfFormats.size())
            return 0;
        const std::uint16_t format = xfFormats[xf];
        // The built-in meanings come first; then the kind found for a custom FORMAT record of that
        // number; otherwise none.
        if (const int kind = dateKindOfBuiltIn(format))
            return kind;
        const auto it = formatKinds.find(format);
        return it == formatKinds.end() ? 0 : it->second;
    }
};

bool readGlobals(const Bytes &stream, Globals &g)
{
    Records records(stream, 0);
    Record r;
    if (!records.next(r) || r.type != Bof || r.size < 2)
        return false;
    // Version 0x0600 in the BOF marks BIFF8, which decides how FORMAT records and shared texts are
    // laid out.
    g.biff8 = u16(r.data) == 0x0600;
    std::vector<Record> sst;
    std::uint16_t previous = 0;
    bool ended = false;
    while (!ended && records.next(r)) {
        if (r.type == Eof) {
            ended = true;
            continue;
        }
        // `previous` is left alone for CONTINUE, so every CONTINUE that follows an SST joins it,
        // however many there are.
        if (r.type == Continue && previous == Sst) {
            sst.push_back(r);
            continue;
        }
        previous = r.type;
        switch (r.type) {
        case DateMode:
            g.from1904 = r.size >= 2 && u16(r.data) != 0;
            break;
        case BoundSheet:
            if (r.size >= 4)
                g.sheetOffsets.push_back(u32(r.data));
            break;
        case Xf:
            if (r.size >= 4)
                g.xfFormats.push_back(u16(r.data + 2));
            break;
        case Format:
            if (g.biff8 && r.size >= 5) {
                // Only its letters count: the high bytes of wide characters are dropped.
                const std::size_t step = (r.data[4] & 1) ? 2 : 1;
                std::string format;
                for (std::size_t i = 0, at = 5; i < u16(r.data + 2) && at + step <= r.size;
                     ++i, at += step)
                    format += step == 2 && r.data[at + 1] ? '\0' : char(r.data[at]);
                g.formatKinds[u16(r.data)] = dateKindOfFormat(format);
            } else if (!g.biff8 && r.size >= 3) {
                // Before BIFF8 the length is one byte, and it is cut down to what the record
                // holds.
                const std::size_t length = std::min<std::size_t>(r.data[2], r.size - 3u);
                g.formatKinds[u16(r.data)] = dateKindOfFormat(
                        std::string(reinterpret_cast<const char *>(r.data + 3), length));
            }
            break;
        case Sst:
            // A later SST record replaces an earlier one and its CONTINUEs.
            sst.assign(1, r);
            break;
        default:
            break;
        }
    }
    // Globals with no EOF record count as damage, and no sheet is walked.
    if (!ended)
        return false;
    if (g.biff8)
        g.longTexts = unreadableSharedTexts(sst);
    return true;
}

// The text of the STRING record after a formula, with the CONTINUE records after it.
bool stringResult(Records &records, const Record &first, std::string &text)
{
    std::vector<Record> parts{first};
    // The look-ahead is assigned back only over the CONTINUE records it used, so the first record
    // of any other type is left for the caller to read again.
    Records ahead = records;
    Record r;
    while (ahead.next(r) && r.type == Continue) {
        parts.push_back(r);
        records = ahead;
    }
    SpreadText in(parts);
    std::uint32_t length;
    unsigned char flags;
    std::size_t spanned;
    // The text's length is 16 bits, then the flags byte, then the characters, which may run on
    // into the CONTINUE records.
    return in.word(length, 2) && in.byte(flags) && in.characters(length, flags & 1, spanned, &text);
}

FormulaCell formulaCell(const Record &r, const Globals &g)
{
    FormulaCell cell;
    cell.row = u16(r.data);
    cell.column = u16(r.data + 2);
    // Formula stays the kind for error results, text results, non-finite numbers and any type byte
    // not handled below.
    cell.kind = stream::Formula;
    const unsigned char *value = r.data + 6;
    // Bytes 6 and 7 of the 8-byte value equal to 0xFFFF mark a result that is not a number; its
    // type is in the first byte.
    if (u16(value + 6) == 0xFFFF) {
        switch (value[0]) {
        case 1:
            cell.kind = stream::Integer;
            // Type 1 keeps only whether value[2] is nonzero, as 1 or 0.
            cell.integer = value[2] ? 1 : 0;
            break;
        case 3:
            cell.kind = stream::Empty;
            break;
        default: // 0: a text in the STRING record after it; 2: an error value
            break;
        }
        return cell;
    }
    double number;
    std::memcpy(&number, value, sizeof number);
    if (!std::isfinite(number))
        return cell;
    // The XF index that follows the row and column decides whether the number is shown as a date.
    const int dateKind = g.dateKind(u16(r.data + 4));
    // FreeXL's own range of serial days (years 1900 to 9999) for the dated kinds.
    if (dateKind && number >= 0 && number < 2958466) {
        // 45000.75 splits into day 45000 and fraction 0.75, whose time is "18:00:00".
        const std::int64_t day = std::int64_t(std::floor(number));
        const double fraction = number - double(day);
        cell.kind = std::uint8_t(dateKind);
        if (dateKind == stream::Date)
            cell.text = dayText(day, g.from1904);
        else if (dateKind == stream::DateTime)
            cell.text = dayText(day, g.from1904) + ' ' + timeText(fraction);
        else
            cell.text = timeText(fraction);
        return cell;
    }
    cell.kind = stream::Double;
    cell.number = number;
    return cell;
}

// What the walks of all sheets together may take. A sheet's records are its own, so walking every
// sheet once reads each byte of the stream at most once; more means sheets that overlap.
struct Budget
{
    // `bytes` starts at the stream's size and each sheet's walk is subtracted from it. `cells`
    // counts down one for each formula cell kept.
    std::size_t bytes = 0;
    std::uint64_t cells = 0;
};

enum class Walk { Read, Damaged, OverBudget, TooManyCells };

// One sheet's substream from its BOF: its formula cells and the first cell of a long text.
Walk readSheet(const Bytes &stream,
               std::uint32_t offset,
               const Globals &g,
               Budget &budget,
               std::vector<FormulaCell> &formulas,
               LongText &longText,
               std::uint32_t sheet)
{
    Records records(stream, offset);
    Record r;
    if (!records.next(r) || r.type != Bof)
        return Walk::Damaged;
    // Each BOF nested inside the sheet raises the depth; the sheet ends when its own EOF brings
    // the depth back to 0.
    int depth = 1;
    while (depth > 0 && records.next(r)) {
        // The walk is checked against the remaining byte budget after every record, so sheets that
        // overlap run out of budget here.
        if (records.walked() > budget.bytes)
            return Walk::OverBudget;
        if (r.type == Bof) {
            ++depth;
        } else if (r.type == Eof) {
            --depth;
        } else if (depth > 1) {
            continue; // a chart's records inside the sheet
        } else if (r.type == Formula && r.size >= 20) {
            // Each formula costs one from the shared cell count; once it reaches 0, the next
            // formula refuses the scan.
            if (budget.cells == 0)
                return Walk::TooManyCells;
            --budget.cells;
            FormulaCell cell = formulaCell(r, g);
            // This is the same test formulaCell() makes: the value's last two bytes are 0xFFFF and
            // its type byte is 0.
            const bool textResult = u16(r.data + 12) == 0xFFFF && r.data[6] == 0;
            if (textResult && g.biff8) {
                // The STRING record follows, after any shared or array formula record.
                Records ahead = records;
                Record next;
                bool found = false;
                while ((found = ahead.next(next))
                       && (next.type == 0x04BC || next.type == 0x0221 || next.type == 0x0236)) {
                }
                // When no STRING record follows, or it cannot be read, the cell stays a Formula,
                // `records` does not move, and the skipped records are walked again in the usual
                // way.
                if (found && next.type == String && stringResult(ahead, next, cell.text)) {
                    cell.kind = stream::Text;
                    records = ahead;
                }
            }
            formulas.push_back(std::move(cell));
        } else if (r.type == LabelSst && r.size >= 10 && !longText.found) {
            const auto it = g.longTexts.find(u32(r.data + 6));
            if (it != g.longTexts.end())
                longText = {true, sheet, u16(r.data), u16(r.data + 2), it->second};
        }
    }
    if (records.walked() > budget.bytes)
        return Walk::OverBudget;
    budget.bytes -= records.walked();
    // A walk that ran out of records before its EOF counts as damage.
    return depth == 0 ? Walk::Read : Walk::Damaged;
}

WorkbookScan scanStream(const Bytes &stream, std::uint64_t maxCells)
{
    WorkbookScan scan;
    scan.compound = true;
    Globals globals;
    if (!readGlobals(stream, globals))
        return scan;
    // A sheet listed twice would be read (and its cells held) once for every entry.
    std::vector<std::uint32_t> offsets = globals.sheetOffsets;
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end()) {
        scan.refused = stream::RepeatedSheet;
        return scan;
    }
    Budget budget{stream.size(), maxCells};
    // There is one formula list for each listed sheet, in that order. Sheet numbers passed on are
    // counted from 1.
    scan.formulas.resize(globals.sheetOffsets.size());
    for (std::size_t i = 0; i < globals.sheetOffsets.size(); ++i) {
        switch (readSheet(stream,
                          globals.sheetOffsets[i],
                          globals,
                          budget,
                          scan.formulas[i],
                          scan.longText,
                          std::uint32_t(i + 1))) {
        case Walk::Read:
            break;
        case Walk::Damaged:
            // Damage returns with `read` left unset and no refusal code.
            return scan;
        case Walk::OverBudget:
            scan.refused = stream::Unwalkable;
            return scan;
        case Walk::TooManyCells:
            scan.refused = stream::TooManyCells;
            return scan;
        }
    }
    scan.read = true;
    return scan;
}

WorkbookScan scanFile(Bytes file, std::uint64_t maxCells)
{
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Without the compound file signature, the default scan is returned, without `compound` set.
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0)
        return {};
    Compound compound(file);
    Bytes stream;
    // The file is a compound one but has no readable workbook stream, so the result is marked as
    // compound only.
    if (!compound.open()
        || !(compound.stream("Workbook", stream) || compound.stream("Book", stream))) {
        WorkbookScan scan;
        scan.compound = true;
        return scan;
    }
    // Only the extracted stream is needed from here on, so the whole file's bytes are freed before
    // the scan starts.
    file = Bytes();
    return scanStream(stream, maxCells);
}

} // namespace

WorkbookScan scanWorkbook(const char *path, std::uint64_t maxCells)
{
    Bytes file;
    if (!readFile(path, file))
        return {};
    // A file that cannot be opened gives the default scan, as a file without the signature does.
    return scanFile(std::move(file), maxCells);
}

WorkbookScan scanWorkbook(const unsigned char *data, std::size_t size, std::uint64_t maxCells)
{
    return scanFile(Bytes(data, data + size), maxCells);
}

std::string freexlTimeText(const std::string &text)
{
    const std::string midnight = "24:00:00";
    // Only a trailing "24:00:00" changes, to "23:59:59"; any other text comes back as it is.
    if (text.size() < midnight.size()
        || text.compare(text.size() - midnight.size(), midnight.size(), midnight) != 0)
        return text;
    return text.substr(0, text.size() - midnight.size()) + "23:59:59";
}

std::string freexlDateText(const std::string &text)
{
    int year = 0, month = 0, day = 0;
    // Text that does not start "yyyy-MM-dd" comes back unchanged.
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3)
        return text;
    // Up to 28 February 2100 FreeXL's calendar is the workbook's (29 February 1900 included).
    if (year < 2100 || (year == 2100 && (month == 1 || (month == 2 && day <= 28))))
        return text;
    // Days from 1 January 2000 by FreeXL's count (Julian day numbers), the same days on.
    const auto fourYearDays = [](std::int64_t y, std::int64_t m, std::int64_t d) {
        const std::int64_t a = (14 - m) / 12;
        const std::int64_t yy = y + 4800 - a;
        const std::int64_t mm = m + 12 * a - 3;
        return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
    };
    const std::int64_t serial2000 = 36526;
    const std::int64_t serial
            = serial2000 + fourYearDays(year, month, day) - fourYearDays(2000, 1, 1);
    return dayText(serial, false) + text.substr(10);
}

} // namespace sheets::scan
