#include "formats/check_tools.h"

#include <algorithm>

namespace format_guard {

namespace {

// The header of a portable anymap: magic, then width, height and (but for
// bitmaps) the maximum value, as decimal text with comments and white space
// between them, and one white space character before the data. The decoder
// divides by the maximum value and reads the header its own way, which
// differs on odd spacing and comments; so the header it gets is rewritten
// in the plainest form, with the values read here. headerEnd is where the
// data starts.
std::string check_pnm_header(const Bytes& b, uint64_t maxPixels, size_t& headerEnd, uint64_t (&value)[3])
{
    if (b.u8(0) != 'P' || b.u8(1) < '1' || b.u8(1) > '6')
        return message(Format::Pnm, "damaged header");
    const bool bitmap = b.u8(1) == '1' || b.u8(1) == '4';
    size_t at = 2;
    value[0] = value[1] = 0;
    value[2] = 1;
    for (int i = 0; i < (bitmap ? 2 : 3); ++i)
    {
        uint64_t& v = value[i];
        v = 0;
        // Every field is preceded by white space (or a comment); only the
        // white space that the decoder itself skips is taken.
        const size_t fieldStart = at;
        for (;;)
        {
            const uint32_t c = b.u8(at);
            if (at >= b.d.size())
                return message(Format::Pnm, "damaged header");
            if (c == '#')
            {
                while (at < b.d.size() && b.u8(at) != '\n' && b.u8(at) != '\r')
                    ++at;
            }
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++at;
            else
                break;
        }
        if (at == fieldStart || b.u8(at) < '0' || b.u8(at) > '9')
            return message(Format::Pnm, "damaged header");
        for (; at < b.d.size() && b.u8(at) >= '0' && b.u8(at) <= '9'; ++at)
            v = std::min<uint64_t>(v * 10 + (b.u8(at) - '0'), uint64_t(1) << 40);
    }
    const uint32_t after = b.u8(at);
    if (at >= b.d.size() || !(after == ' ' || after == '\t' || after == '\n' || after == '\r'))
        return message(Format::Pnm, "damaged header");
    if (value[2] == 0 || value[2] > 65535)
        return message(Format::Pnm, "damaged header");
    headerEnd = at + 1;
    return size_error(Format::Pnm, value[0], value[1], maxPixels);
}

// The picture of a portable greymap or pixmap as the decoder gets it:
// binary, with one byte a sample and a maximum of 255. Every sample is
// scaled to 0 to 255, rounded to the nearest, whether the file writes it as
// text or in one or two bytes (the decoder has no two-byte samples, and
// scales text ones by truncation). The samples a short or damaged file lacks
// stay 0, and damage says why. (Bitmaps, P1 and P4, the decoder does not
// read at all.)
std::vector<uint8_t> plain_pnm(const std::vector<uint8_t>& data, size_t headerEnd, const uint64_t (&value)[3],
                               std::string& damage)
{
    const bool text = data[1] <= '3', colour = data[1] == '3' || data[1] == '6';
    const uint64_t w = value[0], h = value[1], maxValue = value[2];
    char header[80];
    const int n = std::snprintf(header, sizeof header, "P%c\n%llu %llu\n255\n", colour ? '6' : '5',
                                static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
    std::vector<uint8_t> out(header, header + n);
    const size_t start = out.size();
    const uint64_t samples = w * h * (colour ? 3 : 1);
    out.resize(start + size_t(samples), 0);
    uint8_t* sample = out.data() + start;
    auto scaled = [maxValue](uint64_t v) { return uint8_t((std::min(v, maxValue) * 255 + maxValue / 2) / maxValue); };
    const size_t end = data.size();
    size_t at = headerEnd;
    uint64_t done = 0;
    if (!text)
    {
        const size_t bytes = maxValue > 255 ? 2 : 1;
        const uint64_t have = std::min<uint64_t>((end - at) / bytes, samples);
        for (; done < have; ++done, at += bytes)
            sample[done] = scaled(bytes == 2 ? uint64_t(data[at]) << 8 | data[at + 1] : data[at]);
    }
    else
    {
        // Numbers between white space and comments.
        while (done < samples)
        {
            while (at < end &&
                   (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r' || data[at] == '#'))
                if (data[at++] == '#')
                    while (at < end && data[at] != '\n' && data[at] != '\r')
                        ++at;
            if (at >= end)
                break;
            if (data[at] < '0' || data[at] > '9')
            {
                damage = message(Format::Pnm, "damaged pixel data");
                break;
            }
            uint64_t v = 0;
            for (; at < end && data[at] >= '0' && data[at] <= '9'; ++at)
                v = std::min<uint64_t>(v * 10 + (data[at] - '0'), maxValue);
            sample[done++] = scaled(v);
        }
    }
    if (done < samples && damage.empty())
        damage = message(Format::Pnm, "file truncated");
    return out;
}

} // namespace

Verdict check_pnm(std::vector<uint8_t>& data, Format, int, uint64_t maxPixels)
{
    size_t headerEnd = 0;
    uint64_t value[3];
    const std::string error = check_pnm_header(Bytes{data}, maxPixels, headerEnd, value);
    if (!error.empty())
        return refuse(error);
    Verdict v;
    v.ok = true;
    v.data = plain_pnm(data, headerEnd, value, v.damage);
    return v;
}

} // namespace format_guard
