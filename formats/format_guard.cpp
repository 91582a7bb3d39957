#include "formats/format_guard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include <zlib.h>

#include "iff/ilbm_reader.h"

namespace format_guard {

const uint64_t kMaxPixels = lbm::maxPicturePixels;

namespace {

// Reads little- and big-endian numbers at a position, as 0 past the end, so
// that a short file fails the checks that follow instead of reading beyond.
struct Bytes
{
    const std::vector<uint8_t>& d;
    uint32_t u8(size_t at) const { return at < d.size() ? d[at] : 0; }
    uint32_t le16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t be16(size_t at) const { return u8(at) << 8 | u8(at + 1); }
    uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
    uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
    uint64_t le64(size_t at) const { return le32(at) | uint64_t(le32(at + 4)) << 32; }
    uint64_t be64(size_t at) const { return uint64_t(be32(at)) << 32 | be32(at + 4); }
    bool has(size_t at, size_t n) const { return at <= d.size() && n <= d.size() - at; }
};

std::string message(Format format, const char* what)
{
    return std::string(format_name(format)) + ": " + what;
}

std::string too_large(Format format, uint64_t w, uint64_t h)
{
    char text[120];
    std::snprintf(text, sizeof text, "picture too large: %llu x %llu", static_cast<unsigned long long>(w),
                  static_cast<unsigned long long>(h));
    return message(format, text);
}

// Empty when the size is one the program can hold.
std::string size_error(Format format, uint64_t w, uint64_t h, uint64_t maxPixels)
{
    if (w == 0 || h == 0)
        return message(format, "picture without pixels");
    // Each side fits in 32 bits here, so the product cannot overflow.
    if (w > UINT32_MAX || h > UINT32_MAX || w * h > maxPixels)
        return too_large(format, w, h);
    return std::string();
}

std::string check_png_header(const Bytes& b, size_t at, Format format, uint64_t maxPixels)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!b.has(at, 24) || std::memcmp(&b.d[at], signature, 8) != 0 || std::memcmp(&b.d[at + 12], "IHDR", 4) != 0)
        return message(format, "damaged PNG header");
    return size_error(format, b.be32(at + 16), b.be32(at + 20), maxPixels);
}

// The chunks the toolkit's PNG reader uses.
bool png_chunk_kept(const uint8_t* type)
{
    return std::memcmp(type, "IHDR", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0 ||
           std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0;
}

// The CRC-32 of PNG chunks, over the chunk's type and data (zlib's is the
// same checksum). n is at most 4 + 2^31 - 1.
uint32_t png_crc(const uint8_t* p, size_t n)
{
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), p, uInt(n)));
}

// The chunks of a PNG stream at `at`, up to its end chunk. The PNG library
// trusts every chunk length: a damaged length past the end of the file has
// it read on from an empty stream, for gigabytes and seconds, on a file of
// a few hundred bytes. So every chunk must lie inside the file, and the
// decoder gets only the chunks the toolkit's reader uses: the header, the
// palette, the transparency, the pixel data and the end; the toolkit asks
// for no colour correction, so no other chunk changes the picture. The
// kept chunks' checksums are checked here. end receives the offset after
// the end chunk.
std::string walk_png_chunks(const Bytes& b, size_t at, uint64_t maxPixels, Format format, size_t& end)
{
    std::string error = check_png_header(b, at, format, maxPixels);
    if (!error.empty())
        return error;
    if (b.be32(at + 8) != 13)
        return message(format, "damaged PNG header");
    at += 8;
    for (;;)
    {
        const uint32_t length = b.be32(at);
        if (!b.has(at, 12) || length > 0x7FFFFFFFu || !b.has(at + 12, length))
            return message(format, "file truncated");
        const uint8_t* type = &b.d[at + 4];
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return message(format, "damaged file");
        if (png_chunk_kept(type))
        {
            if (png_crc(type, 4 + size_t(length)) != b.be32(at + 8 + length))
                return message(format, "damaged file (chunk checksum)");
        }
        // A critical chunk (capital first letter) the reader does not know
        // makes the picture unreadable.
        else if (type[0] <= 'Z')
            return message(format, "unknown critical chunk");
        at += 12 + size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0)
        {
            end = at;
            return std::string();
        }
    }
}

// The kept chunks of a PNG stream at the start of data that walk_png_chunks
// found clean up to end: they move down over the others (no second copy of
// a large file), and data is cut after them.
void keep_png_chunks_in_place(std::vector<uint8_t>& data, size_t end)
{
    const Bytes b{data};
    size_t to = 8;
    for (size_t at = 8; at < end;)
    {
        const size_t size = 12 + size_t(b.be32(at));
        if (png_chunk_kept(&data[at + 4]))
        {
            if (to != at)
                std::memmove(&data[to], &data[at], size);
            to += size;
        }
        at += size;
    }
    data.resize(to);
}

// The same into out, for a stream from at to end anywhere in b.
void copy_kept_png_chunks(const Bytes& b, size_t at, size_t end, std::vector<uint8_t>& out)
{
    out.assign(b.d.begin() + long(at), b.d.begin() + long(end));
    keep_png_chunks_in_place(out, end - at);
}

// A device-independent bitmap header (BMP, and each picture of an icon or
// cursor file, where the height counts the mask too).
std::string check_dib_header(const Bytes& b, size_t at, Format format, bool withMask, uint64_t maxPixels)
{
    const uint32_t headerSize = b.le32(at);
    uint64_t w, h;
    unsigned bpp;
    uint32_t colors = 0;
    if (headerSize == 12)
    {
        if (!b.has(at, 12))
            return message(format, "damaged header");
        w = b.le16(at + 4);
        h = b.le16(at + 6);
        bpp = b.le16(at + 10);
    }
    else if (headerSize >= 16 && b.has(at, 16))
    {
        const int32_t sw = static_cast<int32_t>(b.le32(at + 4));
        const int32_t sh = static_cast<int32_t>(b.le32(at + 8));
        // A negative height stores the rows top down.
        if (sw <= 0 || sh == 0 || sh == INT32_MIN)
            return message(format, "picture without pixels");
        w = static_cast<uint64_t>(sw);
        h = static_cast<uint64_t>(sh < 0 ? -int64_t(sh) : int64_t(sh));
        bpp = b.le16(at + 14);
        if (headerSize >= 36 && b.has(at, 36))
            colors = b.le32(at + 32);
    }
    else
        return message(format, "damaged header");
    if (withMask)
        h /= 2;
    if (bpp == 0 || bpp > 32)
        return message(format, "unsupported number of bits per pixel");
    // The decoder allocates a colour table of this many entries.
    if (colors > 256 && bpp <= 8)
        return message(format, "too many colours in the colour table");
    return size_error(format, w, h, maxPixels);
}

Verdict refuse(std::string error)
{
    Verdict v;
    v.error = std::move(error);
    return v;
}

std::string check_bmp(const Bytes& b, uint64_t maxPixels)
{
    if (!b.has(0, 18) || b.u8(0) != 'B' || b.u8(1) != 'M')
        return message(Format::Bmp, "damaged header");
    return check_dib_header(b, 14, Format::Bmp, false, maxPixels);
}

// Every picture of the directory is checked: which one the decoder takes
// depends on the header fields and is not ours to guess. A PNG picture is
// cut down to its kept chunks where it lies (never longer than before).
// Entries may share a picture, which is then checked once; pictures that
// overlap otherwise are refused, so that the work stays within the file's
// size however many entries the directory has.
std::string check_ico(std::vector<uint8_t>& data, Format format, uint64_t maxPixels)
{
    const Bytes b{data};
    const uint32_t count = b.le16(4);
    if (!b.has(0, 6) || count == 0 || !b.has(6, size_t(count) * 16))
        return message(format, "damaged directory");
    auto offset = [&](uint32_t i) { return size_t(b.le32(6 + size_t(i) * 16 + 12)); };
    auto isPng = [&](size_t at) { return b.has(at, 8) && b.u8(at) == 0x89; };
    std::vector<size_t> pngs;
    for (uint32_t i = 0; i < count; ++i)
        if (isPng(offset(i)))
            pngs.push_back(offset(i));
    std::sort(pngs.begin(), pngs.end());
    pngs.erase(std::unique(pngs.begin(), pngs.end()), pngs.end());
    std::vector<uint8_t> kept;
    size_t checkedUpTo = 0;
    for (size_t at : pngs)
    {
        if (at < checkedUpTo)
            return message(format, "damaged directory (pictures overlap)");
        size_t end = 0;
        std::string error = walk_png_chunks(b, at, maxPixels, format, end);
        if (!error.empty())
            return error;
        copy_kept_png_chunks(b, at, end, kept);
        std::copy(kept.begin(), kept.end(), data.begin() + long(at));
        checkedUpTo = end;
    }
    // The other pictures' headers as the decoder will find them, after the
    // PNG pictures were cut; no entry may now point into one of those.
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t at = offset(i);
        if (isPng(at))
        {
            if (!std::binary_search(pngs.begin(), pngs.end(), at))
                return message(format, "damaged directory (pictures overlap)");
            continue;
        }
        std::string error = check_dib_header(b, at, format, true, maxPixels);
        if (!error.empty())
            return error;
    }
    return std::string();
}

// The decoder trusts the header's fields to agree with each other: an
// indexed picture without a colour map, a colour map that does not start
// at 0, a pixel depth its pixel loops do not handle, or raw data that ends
// early all make it read or write outside its buffers.
std::string check_tga(const Bytes& b, uint64_t maxPixels)
{
    if (!b.has(0, 18))
        return message(Format::Tga, "damaged header");
    const uint32_t colorMapType = b.u8(1), imageType = b.u8(2), mapStart = b.le16(3), mapLength = b.le16(5),
                   mapBits = b.u8(7), bits = b.u8(16);
    // The decoder's size is the header's less the origin.
    const int64_t w = int64_t(b.le16(12)) - b.le16(8), h = int64_t(b.le16(14)) - b.le16(10);
    if (w <= 0 || h <= 0)
        return message(Format::Tga, "picture without pixels");
    std::string error = size_error(Format::Tga, uint64_t(w), uint64_t(h), maxPixels);
    if (!error.empty())
        return error;
    const bool indexed = imageType == 1 || imageType == 9;
    const bool rgb = imageType == 2 || imageType == 10;
    const bool gray = imageType == 3 || imageType == 11;
    bool layout;
    if (indexed)
        layout = colorMapType == 1 && bits == 8 && mapStart == 0 && mapLength > 0 &&
                 (mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32);
    else
        layout = colorMapType == 0 &&
                 ((rgb && (bits == 16 || bits == 24 || bits == 32)) || (gray && (bits == 8 || bits == 16)));
    if (!layout)
        return message(Format::Tga, "unsupported kind of picture");
    const uint64_t mapBytes = indexed ? uint64_t(mapLength) * (mapBits == 15 ? 2 : mapBits / 8) : 0;
    const uint64_t dataStart = 18 + uint64_t(b.u8(0)) + mapBytes;
    const bool rle = imageType >= 9;
    const uint64_t rawBytes = uint64_t(w) * uint64_t(h) * (bits / 8);
    if (dataStart > b.d.size() || (!rle && rawBytes > b.d.size() - dataStart))
        return message(Format::Tga, "file truncated");
    return std::string();
}

// TIFF and BigTIFF. Only the first picture is read, so the decoder gets a
// file whose first directory is its only one: a chain of thousands of
// directories, or one that loops, is never walked. Every value the
// directory keeps elsewhere in the file, and every strip or tile, must lie
// inside the file; the picture, its tiles and its strips must be of a size
// the program can hold.
std::string check_tiff(std::vector<uint8_t>& data, int frame, uint64_t maxPixels)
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

std::string check_jpeg(const Bytes& b, uint64_t maxPixels)
{
    if (b.u8(0) != 0xFF || b.u8(1) != 0xD8)
        return message(Format::Jpeg, "damaged header");
    size_t at = 2;
    uint64_t pixels = 0;
    // The segments up to the first scan, which must include the frame
    // header; after it, the scans are counted.
    while (at < b.d.size())
    {
        if (b.u8(at) != 0xFF)
            return message(Format::Jpeg, "damaged header");
        while (b.u8(at) == 0xFF && at < b.d.size())
            ++at;
        const uint32_t marker = b.u8(at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9)
            break;
        const uint32_t length = b.be16(at);
        if (length < 2 || !b.has(at, length))
            return message(Format::Jpeg, "damaged header");
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            const uint32_t h = b.be16(at + 3);
            const uint32_t w = b.be16(at + 5);
            std::string error = size_error(Format::Jpeg, w, h, maxPixels);
            if (!error.empty())
                return error;
            // Grey, colour or CMYK: the decoder keeps up to two bytes per
            // pixel and component for a whole picture of several scans.
            const uint32_t components = b.u8(at + 7);
            if (components != 1 && components != 3 && components != 4)
                return message(Format::Jpeg, "unsupported kind of picture");
            pixels = uint64_t(w) * h;
        }
        if (marker == 0xDA)
            break;
        at += length;
    }
    if (pixels == 0)
        return message(Format::Jpeg, "no frame header");
    // Inside the coded data a 0xFF byte is always followed by 0 or a
    // restart marker, so every 0xFF 0xDA after the first scan's header is
    // another scan's.
    uint64_t scans = 1;
    const uint8_t* p = b.d.data() + at;
    const uint8_t* end = b.d.data() + b.d.size();
    while ((p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, size_t(end - p)))) != nullptr && p + 1 < end)
    {
        scans += p[1] == 0xDA;
        ++p;
    }
    // A picture of several scans is decoded whole once per scan, and a small
    // file can hold thousands of them: progressive ones, or sequential ones
    // with arithmetic coding, where a scan of a large picture takes a few
    // bytes. Real files have one to about ten; 64 are allowed at the
    // largest size.
    if (scans * pixels > maxPixels * 64)
        return message(Format::Jpeg, "too many scans for the picture's size");
    return std::string();
}

// The header of a portable anymap: magic, then width, height and (but for
// bitmaps) the maximum value, as decimal text with comments and white space
// between them, and one white space character before the data. The decoder
// divides by the maximum value and reads the header its own way, which
// differs on odd spacing and comments; so the header it gets is rewritten
// in the plainest form, with the values read here. headerEnd is where the
// data starts.
std::string check_pnm(const Bytes& b, uint64_t maxPixels, size_t& headerEnd, uint64_t (&value)[3])
{
    if (b.u8(0) != 'P' || b.u8(1) < '1' || b.u8(1) > '6')
        return message(Format::Pnm, "damaged header");
    const bool bitmap = b.u8(1) == '1' || b.u8(1) == '4';
    size_t at = 2;
    value[0] = value[1] = 0;
    value[2] = 1;
    for (int i = 0; i < (bitmap ? 2 : 3); ++i)
    {
        uint64_t& v = value[i];
        v = 0;
        // Every field is preceded by white space (or a comment); only the
        // white space that the decoder itself skips is taken.
        const size_t fieldStart = at;
        for (;;)
        {
            const uint32_t c = b.u8(at);
            if (at >= b.d.size())
                return message(Format::Pnm, "damaged header");
            if (c == '#')
            {
                while (at < b.d.size() && b.u8(at) != '\n' && b.u8(at) != '\r')
                    ++at;
            }
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++at;
            else
                break;
        }
        if (at == fieldStart || b.u8(at) < '0' || b.u8(at) > '9')
            return message(Format::Pnm, "damaged header");
        for (; at < b.d.size() && b.u8(at) >= '0' && b.u8(at) <= '9'; ++at)
            v = std::min<uint64_t>(v * 10 + (b.u8(at) - '0'), uint64_t(1) << 40);
    }
    const uint32_t after = b.u8(at);
    if (at >= b.d.size() || !(after == ' ' || after == '\t' || after == '\n' || after == '\r'))
        return message(Format::Pnm, "damaged header");
    if (value[2] == 0 || value[2] > 65535)
        return message(Format::Pnm, "damaged header");
    headerEnd = at + 1;
    return size_error(Format::Pnm, value[0], value[1], maxPixels);
}

// The picture of a portable greymap or pixmap as the decoder gets it:
// binary, with one byte a sample and a maximum of 255. Every sample is
// scaled to 0 to 255, rounded to the nearest, whether the file writes it as
// text or in one or two bytes (the decoder has no two-byte samples, and
// scales text ones by truncation). The samples a short or damaged file lacks
// stay 0, and damage says why. (Bitmaps, P1 and P4, the decoder does not
// read at all.)
std::vector<uint8_t> plain_pnm(const std::vector<uint8_t>& data, size_t headerEnd, const uint64_t (&value)[3],
                               std::string& damage)
{
    const bool text = data[1] <= '3', colour = data[1] == '3' || data[1] == '6';
    const uint64_t w = value[0], h = value[1], maxValue = value[2];
    char header[80];
    const int n = std::snprintf(header, sizeof header, "P%c\n%llu %llu\n255\n", colour ? '6' : '5',
                                static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
    std::vector<uint8_t> out(header, header + n);
    const size_t start = out.size();
    const uint64_t samples = w * h * (colour ? 3 : 1);
    out.resize(start + size_t(samples), 0);
    uint8_t* sample = out.data() + start;
    auto scaled = [maxValue](uint64_t v) { return uint8_t((std::min(v, maxValue) * 255 + maxValue / 2) / maxValue); };
    const size_t end = data.size();
    size_t at = headerEnd;
    uint64_t done = 0;
    if (!text)
    {
        const size_t bytes = maxValue > 255 ? 2 : 1;
        const uint64_t have = std::min<uint64_t>((end - at) / bytes, samples);
        for (; done < have; ++done, at += bytes)
            sample[done] = scaled(bytes == 2 ? uint64_t(data[at]) << 8 | data[at + 1] : data[at]);
    }
    else
    {
        // Numbers between white space and comments.
        while (done < samples)
        {
            while (at < end &&
                   (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r' || data[at] == '#'))
                if (data[at++] == '#')
                    while (at < end && data[at] != '\n' && data[at] != '\r')
                        ++at;
            if (at >= end)
                break;
            if (data[at] < '0' || data[at] > '9')
            {
                damage = message(Format::Pnm, "damaged pixel data");
                break;
            }
            uint64_t v = 0;
            for (; at < end && data[at] >= '0' && data[at] <= '9'; ++at)
                v = std::min<uint64_t>(v * 10 + (data[at] - '0'), maxValue);
            sample[done++] = scaled(v);
        }
    }
    if (done < samples && damage.empty())
        damage = message(Format::Pnm, "file truncated");
    return out;
}

// The decoder reads every row from a buffer of one line of all planes; it
// trusts the width to fit in that line, and each run to end inside it, and
// keeps whatever the buffer held when the data runs out.
std::string check_pcx(const Bytes& b, uint64_t maxPixels)
{
    if (!b.has(0, 128))
        return message(Format::Pcx, "damaged header");
    const uint32_t xmin = b.le16(4), ymin = b.le16(6), xmax = b.le16(8), ymax = b.le16(10);
    if (xmax < xmin || ymax < ymin)
        return message(Format::Pcx, "picture without pixels");
    const uint64_t w = uint64_t(xmax) - xmin + 1, h = uint64_t(ymax) - ymin + 1;
    std::string error = size_error(Format::Pcx, w, h, maxPixels);
    if (!error.empty())
        return error;
    const uint32_t planes = b.u8(65), bitsPerPixel = b.u8(3), bytesPerLine = b.le16(66);
    // The only layouts the decoder knows.
    if (b.u8(1) < 5 || bitsPerPixel != 8 || (planes != 1 && planes != 3))
        return message(Format::Pcx, "unsupported kind of picture");
    if (bytesPerLine < w)
        return message(Format::Pcx, "lines shorter than the picture");
    // An 8-bit picture has its palette in the last 769 bytes.
    size_t end = b.d.size();
    if (planes == 1)
    {
        if (end < 128 + 769)
            return message(Format::Pcx, "file truncated");
        end -= 769;
    }
    const uint64_t line = uint64_t(bytesPerLine) * planes;
    size_t at = 128;
    if (b.u8(2) == 0)
    {
        if (line * h > end - at)
            return message(Format::Pcx, "file truncated");
        return std::string();
    }
    for (uint64_t y = 0; y < h; ++y)
    {
        uint64_t left = line;
        while (left > 0)
        {
            if (at >= end)
                return message(Format::Pcx, "file truncated");
            const uint32_t c = b.d[at++];
            if ((c & 0xC0) != 0xC0)
            {
                --left;
                continue;
            }
            if (at >= end)
                return message(Format::Pcx, "file truncated");
            ++at;
            if ((c & 0x3F) > left)
                return message(Format::Pcx, "run across the end of a line");
            left -= c & 0x3F;
        }
    }
    return std::string();
}

// The strings of an XPM file, as the toolkit's reader finds them: comments
// outside strings removed, then the text of every string, in order. The
// toolkit's own reader does this in place with overlapping strncpy, whose
// result is undefined, so the program does it here and hands the toolkit
// only the strings.
std::vector<std::string> xpm_strings(const std::vector<uint8_t>& data)
{
    std::vector<std::string> strings;
    size_t i = 0;
    while (i < data.size())
    {
        const uint8_t c = data[i];
        if (c == '/' && i + 1 < data.size() && data[i + 1] == '*')
        {
            size_t j = i + 2;
            while (j + 1 < data.size() && !(data[j] == '*' && data[j + 1] == '/'))
                ++j;
            if (j + 1 >= data.size())
                break; // an unterminated comment ends the file
            i = j + 2;
            continue;
        }
        if (c == '"')
        {
            size_t j = i + 1;
            while (j < data.size() && data[j] != '"' && data[j] != 0)
                ++j;
            strings.emplace_back(reinterpret_cast<const char*>(data.data()) + i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        ++i;
    }
    return strings;
}

// The first string holds "width height colours characters-per-pixel"; one
// string per colour and one per row follow, and the decoder trusts them to
// be there and long enough.
std::string check_xpm(const std::vector<std::string>& strings, uint64_t maxPixels)
{
    if (strings.empty())
        return message(Format::Xpm, "damaged header");
    uint64_t value[4] = {0, 0, 0, 0};
    const char* p = strings[0].c_str();
    for (uint64_t& v : value)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p < '0' || *p > '9')
            return message(Format::Xpm, "damaged header");
        for (; *p >= '0' && *p <= '9'; ++p)
            v = std::min<uint64_t>(v * 10 + uint64_t(*p - '0'), uint64_t(1) << 40);
    }
    std::string error = size_error(Format::Xpm, value[0], value[1], maxPixels);
    if (!error.empty())
        return error;
    const uint64_t colors = value[2], perPixel = value[3];
    // The decoder keeps a pixel's characters in a buffer of 64 with room
    // for the end.
    if (perPixel > 63)
        return message(Format::Xpm, "more than 63 characters per pixel");
    if (colors == 0 || perPixel == 0 || colors > strings.size() || 1 + colors + value[1] > strings.size())
        return message(Format::Xpm, "damaged file");
    for (uint64_t i = 1; i <= colors; ++i)
        if (strings[size_t(i)].size() < perPixel)
            return message(Format::Xpm, "damaged file");
    // The decoder trusts every colour of the table to have a key of its own
    // (its internal check fails otherwise).
    std::unordered_set<std::string_view> keys;
    for (uint64_t i = 1; i <= colors; ++i)
        if (!keys.insert(std::string_view(strings[size_t(i)]).substr(0, size_t(perPixel))).second)
            return message(Format::Xpm, "damaged file (a colour listed twice)");
    for (uint64_t y = 0; y < value[1]; ++y)
        if (strings[size_t(1 + colors + y)].size() < value[0] * perPixel)
            return message(Format::Xpm, "damaged file");
    return std::string();
}

// Follows a frame's LZW codes as a decoder does, without making pixels.
// The decoder leaks its buffers on a damaged code stream, writes past them
// on some, and reads on past the frame's data when the end code is missing,
// so it only gets streams that decode to exactly the frame's pixels and end
// with the end code. Returns how many bytes of codes the decoder reads: it
// stops at the code that completes the pixels, before the end code; 0 when
// the stream is refused.
size_t lzw_bytes_read(const std::vector<uint8_t>& codes, uint32_t minBits, uint64_t pixels)
{
    const uint32_t clear = 1u << minBits, end = clear + 1;
    uint32_t next = clear + 2, bits = minBits + 1;
    uint32_t length[4096];
    for (uint32_t i = 0; i < clear; ++i)
        length[i] = 1;
    bool havePrevious = false;
    uint32_t previous = 0;
    uint64_t produced = 0;
    uint64_t bitPos = 0, complete = 0;
    const uint64_t totalBits = uint64_t(codes.size()) * 8;
    while (bitPos + bits <= totalBits)
    {
        uint32_t code = 0;
        for (uint32_t i = 0; i < bits; ++i, ++bitPos)
            code |= uint32_t((codes[size_t(bitPos / 8)] >> (bitPos % 8)) & 1) << i;
        if (code == clear)
        {
            next = clear + 2;
            bits = minBits + 1;
            havePrevious = false;
            continue;
        }
        if (code == end)
            return produced == pixels ? size_t((complete + 7) / 8) : 0;
        if (!havePrevious)
        {
            if (code >= clear)
                return 0;
        }
        else
        {
            if (code > next || (code == next && next >= 4096))
                return 0;
            if (next < 4096)
            {
                length[next] = length[previous] + 1;
                ++next;
                if (next == (1u << bits) && bits < 12)
                    ++bits;
            }
        }
        produced += length[code];
        if (produced > pixels)
            return 0;
        if (produced == pixels && complete == 0)
            complete = bitPos;
        previous = code;
        havePrevious = true;
    }
    // Without an end code the decoder reads on past the frame's data.
    return 0;
}

// Walks the blocks of a GIF file and keeps those up to the end of the frame
// asked for, then ends the file there: the decoder reads every frame of a
// file into memory before it hands out one, and skips over bytes it does
// not understand in search of more. So everything it gets has been walked
// here, and anything not understood is refused. The decoder stops reading a
// frame's codes once its pixels are complete and takes the bytes after that
// sub-block for the next block, so each frame's codes are handed on cut
// there, in new sub-blocks, followed by the terminator.
Verdict check_gif(const std::vector<uint8_t>& data, int frame, uint64_t maxPixels)
{
    const Bytes b{data};
    if (!b.has(0, 13) || std::memcmp(data.data(), "GIF", 3) != 0)
        return refuse(message(Format::Gif, "damaged header"));
    const uint32_t screenW = b.le16(6), screenH = b.le16(8);
    std::string error = size_error(Format::Gif, screenW, screenH, maxPixels);
    if (!error.empty())
        return refuse(error);
    // The decoder keeps a colour table of 256 entries but fills only as many
    // as the file has, and a pixel beyond them takes its colour from memory
    // never written: each table goes to it whole, the rest black. A frame
    // without any table would have no colours but those.
    const bool globalTable = b.u8(10) & 0x80;
    Verdict v;
    auto wholeTable = [&](size_t from, size_t to) {
        v.data.insert(v.data.end(), data.begin() + long(from), data.begin() + long(to));
        v.data.resize(v.data.size() + 768 - (to - from), 0);
    };
    size_t at = 13;
    if (globalTable)
        at += size_t(3) << ((b.u8(10) & 7) + 1);
    if (at > data.size())
        return refuse(message(Format::Gif, "damaged file"));
    v.data.assign(data.begin(), data.begin() + 13);
    if (globalTable)
    {
        v.data[10] |= 7;
        wholeTable(13, at);
    }
    // Copies the bytes from `from` to `at` on.
    auto keep = [&](size_t from) { v.data.insert(v.data.end(), data.begin() + long(from), data.begin() + long(at)); };
    // Sub-blocks: a length byte and that many bytes, up to a zero length.
    // False when the file ends first.
    auto readSubBlocks = [&](size_t& pos, std::vector<uint8_t>* content) {
        while (pos < data.size() && data[pos] != 0)
        {
            const size_t n = data[pos];
            if (!b.has(pos + 1, n))
                return false;
            if (content)
                content->insert(content->end(), data.begin() + long(pos + 1), data.begin() + long(pos + 1 + n));
            pos += n + 1;
        }
        return pos++ < data.size();
    };
    const int wanted = frame < 0 ? 0 : frame;
    int frames = 0;
    while (at < data.size())
    {
        const uint32_t block = data[at];
        const size_t blockStart = at;
        if (block == 0x21)
        {
            // The decoder reads a graphic control block as exactly its 4
            // bytes and a terminator, not as sub-blocks.
            if (b.u8(at + 1) == 0xF9 && (b.u8(at + 2) != 4 || b.u8(at + 7) != 0 || !b.has(at, 8)))
                break;
            at += 2;
            if (!readSubBlocks(at, nullptr))
                break;
            keep(blockStart);
        }
        else if (block == 0x2C)
        {
            const uint32_t left = b.le16(at + 1), top = b.le16(at + 3), w = b.le16(at + 5), h = b.le16(at + 7);
            error = size_error(Format::Gif, w, h, maxPixels);
            if (!error.empty())
                return refuse(error);
            if (left + w > screenW || top + h > screenH)
                return refuse(message(Format::Gif, "frame outside the picture"));
            const uint32_t flags = b.u8(at + 9);
            if (!globalTable && !(flags & 0x80))
                return refuse(message(Format::Gif, "no colour table"));
            at += 10;
            const size_t tableStart = at;
            if (flags & 0x80)
                at += size_t(3) << ((flags & 7) + 1);
            const uint32_t minBits = b.u8(at);
            at += 1;
            if (minBits < 2 || minBits > 8 || at > data.size())
                break;
            v.data.insert(v.data.end(), data.begin() + long(blockStart), data.begin() + long(tableStart));
            if (flags & 0x80)
            {
                v.data.back() |= 7;
                wholeTable(tableStart, at - 1);
            }
            v.data.push_back(uint8_t(minBits));
            std::vector<uint8_t> codes;
            if (!readSubBlocks(at, &codes))
                break;
            const size_t used = lzw_bytes_read(codes, minBits, uint64_t(w) * h);
            if (used == 0)
                break;
            for (size_t i = 0; i < used; i += 255)
            {
                const size_t n = std::min<size_t>(255, used - i);
                v.data.push_back(uint8_t(n));
                v.data.insert(v.data.end(), codes.begin() + long(i), codes.begin() + long(i + n));
            }
            v.data.push_back(0);
            if (frames++ == wanted)
            {
                v.data.push_back(0x3B);
                v.ok = true;
                return v;
            }
        }
        else
            break;
    }
    return refuse(message(Format::Gif, "damaged file"));
}

} // namespace

const char* format_name(Format format)
{
    switch (format)
    {
    case Format::Bmp: return "BMP";
    case Format::Ico: return "ICO";
    case Format::Cur: return "CUR";
    case Format::Gif: return "GIF";
    case Format::Png: return "PNG";
    case Format::Jpeg: return "JPEG";
    case Format::Tiff: return "TIFF";
    case Format::Pnm: return "PNM";
    case Format::Pcx: return "PCX";
    case Format::Tga: return "TGA";
    case Format::Xpm: return "XPM";
    }
    return "?";
}

Verdict check_picture_file(Format format, std::vector<uint8_t> data, int frame, uint64_t maxPixels)
{
    if (format == Format::Gif)
        return check_gif(data, frame, maxPixels);
    const Bytes b{data};
    std::string error;
    switch (format)
    {
    case Format::Bmp: error = check_bmp(b, maxPixels); break;
    case Format::Ico:
    case Format::Cur: error = check_ico(data, format, maxPixels); break;
    case Format::Png:
    {
        size_t end = 0;
        error = walk_png_chunks(b, 0, maxPixels, format, end);
        if (error.empty())
            keep_png_chunks_in_place(data, end);
        break;
    }
    case Format::Jpeg: error = check_jpeg(b, maxPixels); break;
    case Format::Tiff: error = check_tiff(data, frame, maxPixels); break;
    case Format::Pnm:
    {
        size_t headerEnd = 0;
        uint64_t value[3];
        error = check_pnm(b, maxPixels, headerEnd, value);
        if (error.empty())
        {
            Verdict v;
            v.ok = true;
            v.data = plain_pnm(data, headerEnd, value, v.damage);
            return v;
        }
        break;
    }
    case Format::Pcx: error = check_pcx(b, maxPixels); break;
    case Format::Tga: error = check_tga(b, maxPixels); break;
    case Format::Xpm:
    {
        std::vector<std::string> strings = xpm_strings(data);
        error = check_xpm(strings, maxPixels);
        if (error.empty())
        {
            Verdict v;
            v.ok = true;
            v.xpmStrings = std::move(strings);
            return v;
        }
        break;
    }
    case Format::Gif: break;
    }
    if (!error.empty())
        return refuse(error);
    Verdict v;
    v.ok = true;
    v.data = std::move(data);
    return v;
}

} // namespace format_guard
