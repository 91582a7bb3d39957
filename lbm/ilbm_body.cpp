// BODY decoding: plane rows (uncompressed or ByteRun1), their merge into
// one value per pixel, and the mask plane.
#include <cstring>

#include "lbm/ilbm_decoder.h"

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
    case mskLasso:
        break;
    case mskHasMask:
        // The mask never reaches the picture; it only has to be read past.
        unpack_plane_row(in, budget, planeRow, 2 * ((size_t(header.w) + 15) / 16), header.compression);
        break;
    default:
        report(in, "decode_mask(): unknown masking type %d - can't happen", int(header.masking));
        break;
    }
}

} // namespace lbm
