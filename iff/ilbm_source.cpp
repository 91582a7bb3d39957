// The byte source of the decoder: every read of the input goes through the
// helpers here, which check the chunk budget, never step past the end of the
// data, and report short reads once.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "iff/ilbm_decoder.h"

namespace lbm {

std::string id_text(uint32_t id)
{
    // A damaged file can have any bytes where an id belongs; those that are
    // not printable are shown as \xNN so the message stays readable.
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const unsigned c = (id >> shift) & 0xFF;
        if (c >= 0x20 && c < 0x7F)
            s.push_back(char(c));
        else
        {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            s += escaped;
        }
    }
    return s;
}

bool Picture::create(int w, int h)
{
    std::free(pixels);
    pixels = nullptr;
    width = height = 0;
    size_t bytes = size_t(w) * size_t(h) * 3;
    // calloc keeps a fresh picture black without touching every page now.
    pixels = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!pixels)
        return false;
    width = w;
    height = h;
    return true;
}

void report(Source& in, const char* format, ...)
{
    if (!in.messages || in.messages->size() >= in.maxMessages)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    in.messages->push_back({Message::Error, text});
}

void charge(Source& in, size_t bytes)
{
    if (bytes > in.memoryLimit - in.memoryUsed)
        throw std::bad_alloc();
    in.memoryUsed += bytes;
}

namespace {

void check_budget(Source& in, int64_t* budget, uint32_t id, uint64_t n)
{
    if (!budget)
        return;
    if (*budget < 0 || uint64_t(*budget) < n)
        report(in, "insufficient data in %s chunk", id_text(id).c_str());
    *budget -= int64_t(n);
}

void short_read(Source& in, uint32_t id)
{
    in.eof = true;
    if (in.eofReported)
        return;
    in.eofReported = true;
    if (in.streamError)
        report(in, "read error");
    else
        report(in, "premature EOF in %s chunk", id_text(id).c_str());
}

// Copies up to n bytes; the ones the source lacks read as 0.
void take(Source& in, uint32_t id, uint8_t* dest, size_t n)
{
    if (n == 0)
        return;
    size_t got = n <= in.left() ? n : in.left();
    if (got)
        std::memcpy(dest, in.data + in.pos, got);
    in.pos += got;
    if (got < n)
    {
        std::memset(dest + got, 0, n - got);
        short_read(in, id);
    }
}

} // namespace

uint8_t read_u8(Source& in, int64_t* budget, uint32_t id)
{
    check_budget(in, budget, id, 1);
    if (in.pos < in.size)
        return in.data[in.pos++];
    short_read(in, id);
    return 0;
}

uint16_t read_be16(Source& in, int64_t* budget, uint32_t id)
{
    check_budget(in, budget, id, 2);
    uint8_t b[2];
    take(in, id, b, 2);
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t read_be32(Source& in, int64_t* budget, uint32_t id)
{
    check_budget(in, budget, id, 4);
    uint8_t b[4];
    take(in, id, b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

void read_block(Source& in, int64_t* budget, uint32_t id, uint8_t* dest, size_t n)
{
    check_budget(in, budget, id, n);
    take(in, id, dest, n);
}

std::vector<uint8_t> read_bytes(Source& in, int64_t* budget, uint32_t id, uint64_t n)
{
    check_budget(in, budget, id, n);
    size_t got = n <= in.left() ? size_t(n) : in.left();
    charge(in, got);
    std::vector<uint8_t> bytes(in.data + in.pos, in.data + in.pos + got);
    in.pos += got;
    if (got < n)
        short_read(in, id);
    return bytes;
}

void skip_bytes(Source& in, uint32_t id, uint64_t n)
{
    if (n <= in.left())
    {
        in.pos += size_t(n);
        return;
    }
    in.pos = in.size;
    short_read(in, id);
}

void finish_chunk(Source& in, uint32_t id, int64_t* budget)
{
    if (*budget > 0)
        skip_bytes(in, id, uint64_t(*budget));
    *budget = 0;
}

} // namespace lbm
