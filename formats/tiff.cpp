#include "formats/check_tools.h"

#include <algorithm>

namespace format_guard {

namespace {

// TIFF and BigTIFF. Only the first picture is read, so the decoder gets a
// file whose first directory is its only one: a chain of thousands of
// directories, or one that loops, is never walked. Every value the
// directory keeps elsewhere in the file, and every strip or tile, must lie
// inside the file; the picture, its tiles and its strips must be of a size
// the program can hold.
std::string check_tiff_file(std::vector<uint8_t>& data, int frame, uint64_t maxPixels)
{
    const Bytes b{data};
    const bool little = b.u8(0) == 'I' && b.u8(1) == 'I';
    if (!little && !(b.u8(0) == 'M' && b.u8(1) == 'M'))
        return message(Format::Tiff, "damaged header");
    auto u16 = [&](size_t at) { return little ? b.le16(at) : b.be16(at); };
    auto u32 = [&](size_t at) { return little ? b.le32(at) : b.be32(at); };
    auto u64 = [&](size_t at) { return little ? b.le64(at) : b.be64(at); };
    const uint32_t version = u16(2);
    const bool big = version == 43;
    if (version != 42 && !big)
        return message(Format::Tiff, "damaged header");
    if (frame > 0)
        return message(Format::Tiff, "only the first picture of a file is read");
    const uint64_t dir = big ? u64(8) : u32(4);
    const size_t entrySize = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    const uint64_t count = big ? u64(dir) : u16(dir);
    const size_t first = static_cast<size_t>(dir) + (big ? 8 : 2);
    const std::string damaged = message(Format::Tiff, "damaged directory");
    if (dir < 8 || dir >= b.d.size() || count > b.d.size() / entrySize ||
        !b.has(first, size_t(count) * entrySize + inlineBytes))
        return damaged;

    // The bytes of each value type; 0 for types the decoder skips.
    auto typeBytes = [](uint32_t type) -> uint64_t {
        static const uint8_t bytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
        return type < sizeof bytes ? bytes[type] : 0;
    };
    // Where entry e's values are, or SIZE_MAX when they are not all in the
    // file.
    auto valuesAt = [&](size_t e) -> size_t {
        const uint64_t n = big ? u64(e + 4) : u32(e + 4);
        const uint64_t size = typeBytes(u16(e + 2));
        const size_t field = e + (big ? 12 : 8);
        if (size == 0 || n == 0)
            return field;
        if (n > b.d.size() / size)
            return SIZE_MAX;
        if (n * size <= inlineBytes)
            return field;
        const uint64_t at = big ? u64(field) : u32(field);
        return b.has(at, size_t(n * size)) ? size_t(at) : SIZE_MAX;
    };
    // Value i of an entry of whole numbers.
    auto number = [&](size_t e, uint64_t i) -> uint64_t {
        const size_t at = valuesAt(e);
        switch (u16(e + 2))
        {
        case 1: return b.u8(at + i);
        case 3: return u16(at + 2 * i);
        case 4:
        case 13: return u32(at + 4 * i);
        case 16:
        case 18: return u64(at + 8 * i);
        default: return UINT64_MAX;
        }
    };
    auto values = [&](size_t e) -> uint64_t { return big ? u64(e + 4) : u32(e + 4); };

    uint64_t w = 0, h = 0, tileW = 0, tileH = 0, samples = 1, bits = 1, rowsPerStrip = UINT64_MAX;
    size_t offsets = 0, byteCounts = 0;
    // The decoder takes the first of two entries of one tag, and strip and
    // tile offsets (or byte counts) for the same thing; the values checked
    // here must be the ones it uses, so an entry given twice is refused.
    enum Field
    {
        kWidth,
        kHeight,
        kBits,
        kSamples,
        kRows,
        kTileW,
        kTileH,
        kOffsets,
        kByteCounts,
        kFields
    };
    bool seen[kFields] = {};
    for (uint64_t i = 0; i < count; ++i)
    {
        const size_t e = first + size_t(i) * entrySize;
        if (valuesAt(e) == SIZE_MAX)
            return damaged;
        const uint32_t tag = u16(e);
        const uint64_t v = number(e, 0);
        Field field;
        switch (tag)
        {
        case 256:
            field = kWidth;
            w = v;
            break;
        case 257:
            field = kHeight;
            h = v;
            break;
        case 258:
            field = kBits;
            bits = v;
            break;
        case 277:
            field = kSamples;
            samples = v;
            break;
        case 278:
            field = kRows;
            rowsPerStrip = v;
            break;
        case 322:
            field = kTileW;
            tileW = v;
            break;
        case 323:
            field = kTileH;
            tileH = v;
            break;
        case 273:
        case 324:
            field = kOffsets;
            offsets = e;
            break;
        case 279:
        case 325:
            field = kByteCounts;
            byteCounts = e;
            break;
        default: continue;
        }
        if (seen[field])
            return message(Format::Tiff, "damaged directory (a size or place given twice)");
        seen[field] = true;
    }
    std::string error = size_error(Format::Tiff, w, h, maxPixels);
    if (!error.empty())
        return error;
    // The decoder's pixel readers know 1 to 16 bits and up to a few
    // samples (colours, alpha and extras) per pixel.
    if (bits == 0 || bits > 16 || samples == 0 || samples > 8)
        return message(Format::Tiff, "unsupported kind of picture");
    // The decoder holds one strip or tile decoded at a time, beside the
    // picture; a single strip of a whole 8-bit RGBA picture at the bound is
    // the largest let through.
    const bool tiled = tileW != 0 || tileH != 0;
    const uint64_t across = tiled ? tileW : w, down = tiled ? tileH : std::min(rowsPerStrip, h);
    const uint64_t lineBytes = across > UINT32_MAX ? UINT64_MAX : (across * samples * bits + 7) / 8;
    if (down != 0 && lineBytes > (uint64_t(1) << 28) / down)
        return message(Format::Tiff, "strips or tiles too large");
    if (offsets == 0 || byteCounts == 0 || values(offsets) != values(byteCounts))
        return damaged;
    for (uint64_t i = 0; i < values(offsets); ++i)
        if (!b.has(number(offsets, i), number(byteCounts, i)))
            return message(Format::Tiff, "file truncated");
    // No directory after the first.
    const size_t next = first + size_t(count) * entrySize;
    std::fill(data.begin() + long(next), data.begin() + long(next + inlineBytes), 0);
    return std::string();
}

} // namespace

Verdict check_tiff(std::vector<uint8_t>& data, Format, int frame, uint64_t maxPixels)
{
    return verdict(check_tiff_file(data, frame, maxPixels), data);
}

} // namespace format_guard
