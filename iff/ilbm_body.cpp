// BODY decoding: plane rows (uncompressed or ByteRun1), their merge into
// one value per pixel, and the mask plane; whole planes (VDAT and ABIT
// chunks); and ByteRun1 runs that span rows.
#include <algorithm>
#include <cstring>

#include "iff/ilbm_decoder.h"

namespace lbm {

namespace {

// For every byte of a plane row: its eight pixels as 16-bit lanes of 0 or 1,
// leftmost pixel first, packed into two 64-bit words. Built through memcpy,
// so the lane order matches the chunky row in memory on any byte order.
struct SpreadTable
{
    uint64_t lanes[256][2];
    SpreadTable()
    {
        for (int b = 0; b < 256; ++b)
        {
            uint16_t px[8];
            for (int k = 0; k < 8; ++k)
                px[k] = uint16_t((b >> (7 - k)) & 1);
            std::memcpy(lanes[b], px, sizeof px);
        }
    }
};

const SpreadTable spread;

} // namespace

void unpack_plane_row(Source& in, int64_t* budget, uint8_t* buffer, size_t n, uint8_t compression)
{
    if (compression == cmpNone)
    {
        read_block(in, budget, ID_BODY, buffer, n);
        return;
    }
    if (compression != cmpByteRun1)
    {
        report(in, "unknown compression type %d", int(compression));
        return;
    }
    // A packet that overruns the row is reported and read in full, but only
    // the bytes that fit the row are stored; the row then ends.
    int64_t left = int64_t(n);
    do
    {
        uint8_t c = read_u8(in, budget, ID_BODY);
        if (in.eof)
            return;
        if (c == 128)
            continue;
        size_t at = n - size_t(left);
        int64_t count = c <= 127 ? c + 1 : 257 - c;
        left -= count;
        if (left < 0)
            report(in, "error doing ByteRun1 decompression");
        size_t room = n - at;
        size_t store = size_t(count) < room ? size_t(count) : room;
        if (c <= 127)
        {
            if (*budget >= count && in.left() >= size_t(count))
            {
                if (store)
                    std::memcpy(buffer + at, in.data + in.pos, store);
                in.pos += size_t(count);
                *budget -= count;
            }
            else
            {
                for (int64_t i = 0; i < count; ++i)
                {
                    uint8_t v = read_u8(in, budget, ID_BODY);
                    if (size_t(i) < store)
                        buffer[at + size_t(i)] = v;
                }
            }
        }
        else
        {
            uint8_t v = read_u8(in, budget, ID_BODY);
            if (store)
                std::memset(buffer + at, v, store);
        }
    } while (left > 0);
}

// chunkyrow must hold 8 * R entries (R the plane row length): whole bytes
// are merged, the entries after the last pixel are scratch.
void planes_to_chunky(Source& in, int64_t* budget, uint16_t* chunkyrow, int planes, const BitMapHeader& header,
                      uint8_t* planeRow)
{
    const size_t rowBytes = 2 * ((size_t(header.w) + 15) / 16);
    for (int p = 0; p < planes; ++p)
    {
        unpack_plane_row(in, budget, planeRow, rowBytes, header.compression);
        // Planes 16 and above have no bit to go to.
        if (p >= 16)
            continue;
        const uint64_t laneKeep = ~((uint64_t(1) << p) * 0x0001000100010001ULL);
        uint16_t* out = chunkyrow;
        for (size_t i = 0; i < rowBytes; ++i, out += 8)
        {
            const uint64_t* bits = spread.lanes[planeRow[i]];
            uint64_t a, b;
            std::memcpy(&a, out, 8);
            std::memcpy(&b, out + 4, 8);
            a = (a & laneKeep) | (bits[0] << p);
            b = (b & laneKeep) | (bits[1] << p);
            std::memcpy(out, &a, 8);
            std::memcpy(out + 4, &b, 8);
        }
    }
}

void decode_mask(const BitMapHeader& header, Source& in, int64_t* budget, uint16_t*, uint8_t* planeRow)
{
    switch (header.masking)
    {
    case mskNone:
    case mskHasTransparentColor:
    case mskLasso: break;
    case mskHasMask:
        // The mask never reaches the picture; it only has to be read past.
        unpack_plane_row(in, budget, planeRow, 2 * ((size_t(header.w) + 15) / 16), header.compression);
        break;
    default: report(in, "decode_mask(): unknown masking type %d - can't happen", int(header.masking)); break;
    }
}

size_t plane_row_bytes(const BitMapHeader& h)
{
    return 2 * ((size_t(h.w) + 15) / 16);
}

std::vector<uint8_t> new_planes(LoadState& st)
{
    const BitMapHeader& h = *st.header;
    const size_t bytes = plane_row_bytes(h) * h.nPlanes * h.h;
    charge(st.in, bytes);
    return std::vector<uint8_t>(bytes, 0);
}

namespace {

// One plane in the vertical word run-length code: a count of command bytes
// (itself included), the signed command bytes, then the data words. The
// plane's words run down each column of words, one column after the other,
// and a run may go on from the foot of one column to the head of the next.
//   command 0: a data word n, then n words copied;
//   command 1: a data word n, then one word repeated n times;
//   command below 0: -command words copied;
//   command 2 and above: one word repeated command times.
void unpack_vdat(Source& in, const std::vector<uint8_t>& d, uint8_t* plane, size_t stride, size_t rowBytes, size_t rows)
{
    const size_t columns = rowBytes / 2;
    const size_t total = columns * rows;
    size_t at = 0; // words produced
    bool overrun = false;
    auto put = [&](uint8_t hi, uint8_t lo) {
        if (at >= total)
        {
            if (!overrun)
                report(in, "error doing %s decompression", id_text(ID_VDAT).c_str());
            overrun = true;
            return;
        }
        uint8_t* p = plane + (at % rows) * stride + 2 * (at / rows);
        p[0] = hi;
        p[1] = lo;
        ++at;
    };
    if (d.size() < 2)
    {
        report(in, "insufficient data in %s chunk", id_text(ID_VDAT).c_str());
        return;
    }
    const size_t cmdEnd = std::min<size_t>(std::max<size_t>((size_t(d[0]) << 8) | d[1], 2), d.size());
    size_t data = cmdEnd;
    auto word = [&](uint8_t* w) {
        if (data + 2 > d.size())
            return false;
        w[0] = d[data];
        w[1] = d[data + 1];
        data += 2;
        return true;
    };
    for (size_t c = 2; c < cmdEnd && !overrun; ++c)
    {
        const int cmd = int8_t(d[c]);
        uint8_t w[2] = {0, 0};
        size_t count;
        bool copy;
        if (cmd == 0 || cmd == 1)
        {
            if (!word(w))
                break;
            count = (size_t(w[0]) << 8) | w[1];
            copy = cmd == 0;
        }
        else
        {
            count = size_t(cmd < 0 ? -cmd : cmd);
            copy = cmd < 0;
        }
        // Words past the plane are dropped, so a count never runs longer
        // than the plane.
        count = std::min(count, total - std::min(at, total) + 1);
        if (!copy && !word(w))
            break;
        bool ended = false;
        for (size_t i = 0; i < count && !overrun; ++i)
        {
            if (copy && !word(w))
            {
                ended = true;
                break;
            }
            put(w[0], w[1]);
        }
        if (ended)
            break;
    }
    if (!overrun && at < total)
        report(in, "insufficient data in %s chunk", id_text(ID_VDAT).c_str());
}

// The VDAT chunks of a BODY or ABIT, one per plane (and one for a mask
// plane, read past); `id` names the chunk they are in.
void read_vdat_planes(LoadState& st, int64_t* budget, uint32_t id, std::vector<uint8_t>& planes)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    const size_t rowBytes = plane_row_bytes(h);
    const size_t stride = rowBytes * h.nPlanes;
    const int count = h.nPlanes + (h.masking == mskHasMask ? 1 : 0);
    int p = 0;
    for (; p < count && !in.eof && *budget >= 8; ++p)
    {
        const uint32_t sub = read_be32(in, budget, id);
        const uint32_t size = read_be32(in, budget, id);
        if (sub != ID_VDAT)
        {
            report(in, "%s chunk expected in %s chunk", id_text(ID_VDAT).c_str(), id_text(id).c_str());
            return;
        }
        const std::vector<uint8_t> d = read_bytes(in, budget, ID_VDAT, size);
        if (size & 1)
            read_u8(in, budget, id);
        if (p < h.nPlanes && !planes.empty())
            unpack_vdat(in, d, planes.data() + size_t(p) * rowBytes, stride, rowBytes, h.h);
    }
    // A chunk that ends before its last plane is as damaged as a BODY cut
    // short (an end of the input is reported already).
    if (p < count && !in.eof)
        report(in, "%s chunk expected in %s chunk", id_text(ID_VDAT).c_str(), id_text(id).c_str());
}

} // namespace

void read_body_planes(LoadState& st, int64_t* budget, std::vector<uint8_t>& planes)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    if (h.compression == cmpVertical)
    {
        read_vdat_planes(st, budget, ID_BODY, planes);
        return;
    }
    const size_t rowBytes = plane_row_bytes(h);
    charge(in, rowBytes);
    std::vector<uint8_t> mask(rowBytes);
    uint8_t* row = planes.data();
    for (int y = 0; y < h.h && !in.eof; ++y)
    {
        for (int p = 0; p < h.nPlanes; ++p, row += rowBytes)
            unpack_plane_row(in, budget, row, rowBytes, h.compression);
        decode_mask(h, in, budget, nullptr, mask.data());
    }
}

void read_abit_planes(LoadState& st, int64_t* budget, std::vector<uint8_t>& planes)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    if (h.compression == cmpVertical)
    {
        read_vdat_planes(st, budget, ID_ABIT, planes);
        return;
    }
    const size_t rowBytes = plane_row_bytes(h);
    const size_t stride = rowBytes * h.nPlanes;
    for (int p = 0; p < h.nPlanes && !in.eof; ++p)
        for (int y = 0; y < h.h && !in.eof; ++y)
        {
            uint8_t* row = planes.data() + size_t(y) * stride + size_t(p) * rowBytes;
            if (h.compression == cmpNone)
                read_block(in, budget, ID_ABIT, row, rowBytes);
            else
                unpack_plane_row(in, budget, row, rowBytes, h.compression);
        }
}

void ByteRunStream::fill(Source& in, int64_t* budget, uint32_t id, uint8_t* out, size_t n)
{
    size_t at = 0;
    while (at < n)
    {
        if (left == 0)
        {
            if (in.eof)
                return;
            const uint8_t c = read_u8(in, budget, id);
            if (in.eof)
                return;
            if (c == 128)
                continue;
            mode = c <= 127 ? 1 : 2;
            left = c <= 127 ? size_t(c) + 1 : size_t(257 - c);
            if (mode == 2)
                read_block(in, budget, id, value.data(), unit);
        }
        const size_t take = std::min(left, n - at);
        uint8_t* dest = out + at * unit;
        if (mode == 1)
            read_block(in, budget, id, dest, take * unit);
        else if (unit == 1)
            std::memset(dest, value[0], take);
        else
            for (size_t i = 0; i < take; ++i)
                std::memcpy(dest + i * unit, value.data(), unit);
        at += take;
        left -= take;
    }
}

} // namespace lbm
