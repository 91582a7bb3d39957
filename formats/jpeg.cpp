#include "formats/check_tools.h"

#include <cstring>

namespace format_guard {

namespace {

std::string check_jpeg_file(const Bytes& b, uint64_t maxPixels)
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

} // namespace

Verdict check_jpeg(std::vector<uint8_t>& data, Format, int, uint64_t maxPixels)
{
    return verdict(check_jpeg_file(Bytes{data}, maxPixels), data);
}

} // namespace format_guard
