#include "formats/check_tools.h"

namespace format_guard {

namespace {

// The decoder trusts the header's fields to agree with each other: an
// indexed picture without a colour map, a colour map that does not start
// at 0, a pixel depth its pixel loops do not handle, or raw data that ends
// early all make it read or write outside its buffers.
std::string check_tga_header(const Bytes& b, uint64_t maxPixels)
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

} // namespace

Verdict check_tga(std::vector<uint8_t>& data, Format, int, uint64_t maxPixels)
{
    return verdict(check_tga_header(Bytes{data}, maxPixels), data);
}

} // namespace format_guard
