#include "formats/check_tools.h"

#include <cstring>

#include <zlib.h>

namespace format_guard {

namespace {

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

} // namespace

std::string check_png_header(const Bytes& b, size_t at, Format format, uint64_t maxPixels)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!b.has(at, 24) || std::memcmp(&b.d[at], signature, 8) != 0 || std::memcmp(&b.d[at + 12], "IHDR", 4) != 0)
        return message(format, "damaged PNG header");
    return size_error(format, b.be32(at + 16), b.be32(at + 20), maxPixels);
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

// The same into out, for a stream from at to end anywhere in b.
void copy_kept_png_chunks(const Bytes& b, size_t at, size_t end, std::vector<uint8_t>& out)
{
    out.assign(b.d.begin() + long(at), b.d.begin() + long(end));
    keep_png_chunks_in_place(out, end - at);
}

Verdict check_png(std::vector<uint8_t>& data, Format format, int, uint64_t maxPixels)
{
    size_t end = 0;
    const std::string error = walk_png_chunks(Bytes{data}, 0, maxPixels, format, end);
    if (error.empty())
        keep_png_chunks_in_place(data, end);
    return verdict(error, data);
}

} // namespace format_guard
