// Builds IFF files byte by byte for the reader's tests and benchmark, so a
// fixture reads as its fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace iff {

using Bytes = std::vector<uint8_t>;

// Big-endian field writer.
struct Data
{
    Bytes b;
    Data& u8(unsigned v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Data& be16(unsigned v) { return u8(v >> 8).u8(v); }
    Data& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    Data& id(const char* four)
    {
        b.insert(b.end(), four, four + 4);
        return *this;
    }
    Data& bytes(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Data& bytes(std::initializer_list<uint8_t> more) { return bytes(Bytes(more)); }
    operator Bytes() const { return b; }
};

// A chunk: id, size, data and the pad byte after odd data. `size` other
// than -1 writes that size field instead of the data's.
inline Bytes chunk(const char* id, const Bytes& data, int64_t size = -1)
{
    Data d;
    d.id(id).be32(size < 0 ? uint32_t(data.size()) : uint32_t(size)).bytes(data);
    if (data.size() & 1)
        d.u8(0);
    return d;
}

// FORM, its size (the bytes after the size field unless given), the type
// and the chunks.
inline Bytes form(const char* type, std::initializer_list<Bytes> chunks, int64_t size = -1)
{
    Bytes body;
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Data d;
    d.id("FORM").be32(size < 0 ? uint32_t(body.size() + 4) : uint32_t(size)).id(type).bytes(body);
    return d;
}

struct Header
{
    unsigned w = 1, h = 1, nPlanes = 1, masking = 0, compression = 0, flags = 0, transparentColor = 0;
    unsigned xAspect = 1, yAspect = 1;
};

// The BMHD chunk, field by field.
inline Bytes bmhd(const Header& hd)
{
    return chunk("BMHD", Data()
                             .be16(hd.w)      // w
                             .be16(hd.h)      // h
                             .be16(0)         // x
                             .be16(0)         // y
                             .u8(hd.nPlanes)  // nPlanes
                             .u8(hd.masking)  // masking
                             .u8(hd.compression)
                             .u8(hd.flags)
                             .be16(hd.transparentColor)
                             .u8(hd.xAspect)
                             .u8(hd.yAspect)
                             .be16(hd.w)      // pageWidth
                             .be16(hd.h));    // pageHeight
}

inline Bytes be32(uint32_t v) { return Data().be32(v); }

// ByteRun1 of one row: runs of 3 or more as replicate packets, the rest as
// literals. Counts are of units of `unit` bytes (1 for ILBM rows, a whole
// pixel for DEEP bodies); a replicate packet holds one unit.
inline Bytes byterun1(const Bytes& row, size_t unit = 1)
{
    const size_t units = row.size() / unit;
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(row.data() + a * unit, row.data() + b * unit, unit) == 0;
    };
    auto put = [&](Bytes& out, size_t from, size_t count) {
        out.insert(out.end(), row.begin() + long(from * unit), row.begin() + long((from + count) * unit));
    };
    Bytes out;
    size_t i = 0;
    while (i < units)
    {
        size_t run = 1;
        while (i + run < units && run < 128 && same(i + run, i))
            ++run;
        if (run >= 3)
        {
            out.push_back(uint8_t(257 - run));
            put(out, i, 1);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < units && n < 128)
        {
            if (i + 2 < units && same(i, i + 1) && same(i, i + 2))
                break;
            ++i;
            ++n;
        }
        out.push_back(uint8_t(n - 1));
        put(out, start, n);
    }
    return out;
}

// An ILBM BODY: for every row the plane rows of the value pix(x, y), plane
// 0 first (a deep picture passes the planes of red, green, blue as one
// value, red in the low bits), then a mask row of ones when `mask`.
inline Bytes planar_body(unsigned w, unsigned h, unsigned planes, const std::function<uint64_t(unsigned, unsigned)>& pix,
                         bool byteRun1, bool mask = false)
{
    const size_t rowBytes = 2 * ((w + 15) / 16);
    Bytes body;
    std::vector<uint64_t> values(w);
    for (unsigned y = 0; y < h; ++y)
    {
        for (unsigned x = 0; x < w; ++x)
            values[x] = pix(x, y);
        for (unsigned p = 0; p < planes + (mask ? 1 : 0); ++p)
        {
            Bytes row(rowBytes, 0);
            for (unsigned x = 0; x < w; ++x)
                if (p == planes || ((values[x] >> p) & 1))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            if (byteRun1)
                row = byterun1(row);
            body.insert(body.end(), row.begin(), row.end());
        }
    }
    return body;
}

// An ACBM's ABIT: each plane whole, plane 0 first, every row of a plane
// R bytes as in a BODY, uncompressed.
inline Bytes contiguous_planes(unsigned w, unsigned h, unsigned planes,
                               const std::function<uint64_t(unsigned, unsigned)>& pix)
{
    const size_t rowBytes = 2 * ((w + 15) / 16);
    Bytes out;
    for (unsigned p = 0; p < planes; ++p)
        for (unsigned y = 0; y < h; ++y)
        {
            Bytes row(rowBytes, 0);
            for (unsigned x = 0; x < w; ++x)
                if ((pix(x, y) >> p) & 1)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            out.insert(out.end(), row.begin(), row.end());
        }
    return out;
}

// Any container (FORM, LIST, CAT, PROP): id, size, type, then the chunks.
inline Bytes group(const char* id, const char* type, std::initializer_list<Bytes> chunks)
{
    Bytes body;
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Data d;
    d.id(id).be32(uint32_t(body.size() + 4)).id(type).bytes(body);
    if (body.size() & 1)
        d.u8(0);
    return d;
}

// An animation frame's ANHD: the delta method (0 a whole BODY, 5 byte
// vertical delta), the interleave (0: the frame two back is changed, 1: the
// one before) and the bits (2: XOR).
inline Bytes anhd(unsigned operation, unsigned interleave, uint32_t bits, unsigned w, unsigned h)
{
    return chunk("ANHD", Data()
                             .u8(operation)
                             .u8(0)   // mask
                             .be16(w)
                             .be16(h)
                             .be16(0) // x
                             .be16(0) // y
                             .be32(0) // abstime
                             .be32(1) // reltime
                             .u8(interleave)
                             .u8(0)   // pad0
                             .be32(bits)
                             .bytes(Bytes(16, 0)));
}

// A method 5 DLTA: the 16 plane offsets, then each plane's column
// operations; a plane given no bytes does not change (offset 0).
inline Bytes dlta(const std::vector<Bytes>& planes)
{
    Data offsets, data;
    for (size_t p = 0; p < 16; ++p)
    {
        const bool changes = p < planes.size() && !planes[p].empty();
        offsets.be32(changes ? uint32_t(64 + data.b.size()) : 0);
        if (changes)
            data.bytes(planes[p]);
    }
    return chunk("DLTA", offsets.bytes(data.b));
}

} // namespace iff
