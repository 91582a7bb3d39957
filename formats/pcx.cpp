#include "formats/check_tools.h"

#include <algorithm>

namespace format_guard {

namespace {

// The decoder reads every row from a buffer of one line of all planes; it
// trusts the width to fit in that line, and each run to end inside it, and
// keeps whatever the buffer held when the data runs out.
std::string check_pcx_header(const Bytes& b, uint64_t maxPixels)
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

} // namespace

Verdict check_pcx(std::vector<uint8_t>& data, Format, int, uint64_t maxPixels)
{
    return verdict(check_pcx_header(Bytes{data}, maxPixels), data);
}

} // namespace format_guard
