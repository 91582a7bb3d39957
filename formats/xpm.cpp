#include "formats/check_tools.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace format_guard {

namespace {

// The strings of an XPM file, as the toolkit's reader finds them: comments
// outside strings removed, then the text of every string, in order. The
// toolkit's own reader does this in place with overlapping strncpy, whose
// result is undefined, so the program does it here and hands the toolkit
// only the strings.
std::vector<std::string> xpm_strings(const std::vector<uint8_t>& data)
{
    std::vector<std::string> strings;
    size_t i = 0;
    while (i < data.size())
    {
        const uint8_t c = data[i];
        if (c == '/' && i + 1 < data.size() && data[i + 1] == '*')
        {
            size_t j = i + 2;
            while (j + 1 < data.size() && !(data[j] == '*' && data[j + 1] == '/'))
                ++j;
            if (j + 1 >= data.size())
                break; // an unterminated comment ends the file
            i = j + 2;
            continue;
        }
        if (c == '"')
        {
            size_t j = i + 1;
            while (j < data.size() && data[j] != '"' && data[j] != 0)
                ++j;
            strings.emplace_back(reinterpret_cast<const char*>(data.data()) + i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        ++i;
    }
    return strings;
}

// The first string holds "width height colours characters-per-pixel"; one
// string per colour and one per row follow, and the decoder trusts them to
// be there and long enough.
std::string check_xpm_strings(const std::vector<std::string>& strings, uint64_t maxPixels)
{
    if (strings.empty())
        return message(Format::Xpm, "damaged header");
    uint64_t value[4] = {0, 0, 0, 0};
    const char* p = strings[0].c_str();
    for (uint64_t& v : value)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p < '0' || *p > '9')
            return message(Format::Xpm, "damaged header");
        for (; *p >= '0' && *p <= '9'; ++p)
            v = std::min<uint64_t>(v * 10 + uint64_t(*p - '0'), uint64_t(1) << 40);
    }
    std::string error = size_error(Format::Xpm, value[0], value[1], maxPixels);
    if (!error.empty())
        return error;
    const uint64_t colors = value[2], perPixel = value[3];
    // The decoder keeps a pixel's characters in a buffer of 64 with room
    // for the end.
    if (perPixel > 63)
        return message(Format::Xpm, "more than 63 characters per pixel");
    if (colors == 0 || perPixel == 0 || colors > strings.size() || 1 + colors + value[1] > strings.size())
        return message(Format::Xpm, "damaged file");
    for (uint64_t i = 1; i <= colors; ++i)
        if (strings[size_t(i)].size() < perPixel)
            return message(Format::Xpm, "damaged file");
    // The decoder trusts every colour of the table to have a key of its own
    // (its internal check fails otherwise).
    std::unordered_set<std::string_view> keys;
    for (uint64_t i = 1; i <= colors; ++i)
        if (!keys.insert(std::string_view(strings[size_t(i)]).substr(0, size_t(perPixel))).second)
            return message(Format::Xpm, "damaged file (a colour listed twice)");
    for (uint64_t y = 0; y < value[1]; ++y)
        if (strings[size_t(1 + colors + y)].size() < value[0] * perPixel)
            return message(Format::Xpm, "damaged file");
    return std::string();
}

} // namespace

Verdict check_xpm(std::vector<uint8_t>& data, Format, int, uint64_t maxPixels)
{
    std::vector<std::string> strings = xpm_strings(data);
    const std::string error = check_xpm_strings(strings, maxPixels);
    if (!error.empty())
        return refuse(error);
    Verdict v;
    v.ok = true;
    v.xpmStrings = std::move(strings);
    return v;
}

} // namespace format_guard
