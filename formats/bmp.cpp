#include "formats/check_tools.h"

namespace format_guard {

namespace {

std::string check_bmp_header(const Bytes& b, uint64_t maxPixels)
{
    if (!b.has(0, 18) || b.u8(0) != 'B' || b.u8(1) != 'M')
        return message(Format::Bmp, "damaged header");
    return check_dib_header(b, 14, Format::Bmp, false, maxPixels);
}

} // namespace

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

Verdict check_bmp(std::vector<uint8_t>& data, Format, int, uint64_t maxPixels)
{
    return verdict(check_bmp_header(Bytes{data}, maxPixels), data);
}

} // namespace format_guard
