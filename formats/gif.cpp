#include "formats/check_tools.h"

#include <algorithm>
#include <cstring>

namespace format_guard {

namespace {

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
Verdict check_gif_file(const std::vector<uint8_t>& data, int frame, uint64_t maxPixels)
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

Verdict check_gif(std::vector<uint8_t>& data, Format, int frame, uint64_t maxPixels)
{
    return check_gif_file(data, frame, maxPixels);
}

} // namespace format_guard
