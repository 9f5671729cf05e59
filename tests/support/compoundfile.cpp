/*
 * Builds in memory a compound file that holds one stream under the root entry, and appends
 * BIFF-style records to a byte buffer. compoundFile first sizes the layout: whether the stream
 * goes in the mini stream, then how many FAT sectors it takes to cover every sector, their own
 * included. It then writes the header, the FAT, one directory sector, the mini FAT and finally the
 * data. Sector n starts at byte (n+1)*512 because the header takes the first 512 bytes.
 */
#include "tests/support/compoundfile.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {

constexpr std::uint32_t FreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t FatSector = 0xFFFFFFFDu;
constexpr std::size_t Sector = 512;
constexpr std::size_t MiniSector = 64;
constexpr std::size_t MiniCutoff = 4096;

void put16(unsigned char *p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::size_t sectorsFor(std::size_t bytes, std::size_t size)
{
    return (bytes + size - 1) / size;
}

void directoryEntry(unsigned char *e,
                    const std::string &name,
                    unsigned char type,
                    std::uint32_t child,
                    std::uint32_t start,
                    std::uint32_t size)
{
    // Each name byte becomes one little-endian 16-bit unit; the length field counts bytes
    // including the terminating zero, which makes 22 for "Root Entry".
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(e + 2 * i, static_cast<unsigned char>(name[i]));
    put16(e + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    e[0x42] = type;
    e[0x43] = 1; // black
    put32(e + 0x44, FreeSector);
    put32(e + 0x48, FreeSector);
    put32(e + 0x4C, child);
    put32(e + 0x74, start);
    put32(e + 0x78, size);
}

} // namespace

std::vector<unsigned char> compoundFile(const std::string &streamName,
                                        const std::vector<unsigned char> &stream)
{
    // A stream under 4096 bytes goes in the mini stream, in 64-byte units held in ordinary
    // sectors. For 1000 bytes that is 16 mini sectors, one mini FAT sector (16 entries of 4 bytes)
    // and 2 data sectors.
    const bool mini = stream.size() < MiniCutoff;
    // Sectors after the FAT: the directory, the mini FAT, then the data (the stream itself or
    // the mini stream that holds it).
    const std::size_t miniSectors = mini ? sectorsFor(stream.size(), MiniSector) : 0;
    const std::size_t miniFatSectors = mini ? sectorsFor(miniSectors * 4, Sector) : 0;
    const std::size_t dataSectors = mini ? sectorsFor(miniSectors * MiniSector, Sector)
                                         : sectorsFor(stream.size(), Sector);
    std::size_t fatSectors = 1;
    // Each FAT sector holds 128 entries and must cover every sector, its own included. For 1000
    // bytes, one FAT sector covers the 5 sectors (FAT, directory, mini FAT and 2 data), so the
    // file is 6 × 512 = 3072 bytes with the header.
    while (fatSectors * (Sector / 4) < fatSectors + 1 + miniFatSectors + dataSectors)
        ++fatSectors;
    const std::size_t total = fatSectors + 1 + miniFatSectors + dataSectors;
    const std::uint32_t directory = std::uint32_t(fatSectors);
    const std::uint32_t miniFat = directory + 1;
    const std::uint32_t data = miniFat + std::uint32_t(miniFatSectors);

    std::vector<unsigned char> file((1 + total) * Sector, 0);
    unsigned char *h = file.data();
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, signature, 8);
    put16(h + 0x18, 0x003E);
    put16(h + 0x1A, 3);
    put16(h + 0x1C, 0xFFFE);
    put16(h + 0x1E, 9);
    put16(h + 0x20, 6);
    put32(h + 0x2C, std::uint32_t(fatSectors));
    put32(h + 0x30, directory);
    put32(h + 0x38, MiniCutoff);
    put32(h + 0x3C, mini ? miniFat : EndOfChain);
    put32(h + 0x40, std::uint32_t(miniFatSectors));
    put32(h + 0x44, EndOfChain);
    // The header holds up to 109 FAT sector numbers. The FAT sectors come first in the file, so
    // entry i is simply i, and the unused entries are free.
    for (std::size_t i = 0; i < 109; ++i)
        put32(h + 0x4C + 4 * i, i < fatSectors ? std::uint32_t(i) : FreeSector);

    const auto sector = [&file](std::size_t n) {
        return file.data() + (n + 1) * Sector;
    };
    std::vector<std::uint32_t> fat(fatSectors * (Sector / 4), FreeSector);
    const auto chain = [](std::vector<std::uint32_t> &table, std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            table[first + i] = i + 1 < count ? std::uint32_t(first + i + 1) : EndOfChain;
    };
    // FAT sectors are marked as such in the FAT itself; the directory, mini FAT and data are each
    // one chain of consecutive sectors ending in EndOfChain.
    for (std::size_t i = 0; i < fatSectors; ++i)
        fat[i] = FatSector;
    chain(fat, directory, 1);
    chain(fat, miniFat, miniFatSectors);
    chain(fat, data, dataSectors);
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(sector(i / (Sector / 4)) + 4 * (i % (Sector / 4)), fat[i]);

    unsigned char *entries = sector(directory);
    // Each of the four 128-byte entries in the directory sector starts with no left, right or
    // child link, so the two unused entries point nowhere.
    for (std::size_t i = 0; i < 4; ++i) {
        put32(entries + 128 * i + 0x44, FreeSector);
        put32(entries + 128 * i + 0x48, FreeSector);
        put32(entries + 128 * i + 0x4C, FreeSector);
    }
    // The root's child is entry 1, the stream. The root's own start and size describe the mini
    // stream, which exists only when there are mini sectors.
    directoryEntry(entries,
                   "Root Entry",
                   5,
                   1,
                   miniSectors ? data : EndOfChain,
                   std::uint32_t(miniSectors * MiniSector));
    directoryEntry(entries + 128,
                   streamName,
                   2,
                   FreeSector,
                   mini ? 0 : (stream.empty() ? EndOfChain : data),
                   std::uint32_t(stream.size()));
    if (mini) {
        std::vector<std::uint32_t> miniTable(miniFatSectors * (Sector / 4), FreeSector);
        chain(miniTable, 0, miniSectors);
        for (std::size_t i = 0; i < miniTable.size(); ++i)
            put32(sector(miniFat + i / (Sector / 4)) + 4 * (i % (Sector / 4)), miniTable[i]);
    }
    std::copy(stream.begin(), stream.end(), sector(data));
    return file;
}

// Each record is a 16-bit type and a 16-bit length, both little-endian, followed by the data.
void appendRecord(std::vector<unsigned char> &out,
                  std::uint16_t type,
                  const std::vector<unsigned char> &data)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    put16(out.data() + at, type);
    put16(out.data() + at + 2, static_cast<std::uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace testsupport
