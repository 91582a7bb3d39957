#include "formats/format_guard.h"

#include <cstdio>
#include <iterator>

#include "formats/check_tools.h"
#include "iff/ilbm_reader.h"

namespace format_guard {

const uint64_t kMaxPixels = lbm::maxPicturePixels;

namespace {

// Each format with its name in messages and its check, in the order of
// Format.
struct FormatCheck
{
    Format format;
    const char* name;
    Check check;
};

constexpr FormatCheck kFormatChecks[] = {
    {Format::Bmp, "BMP", check_bmp},    {Format::Ico, "ICO", check_ico}, {Format::Cur, "CUR", check_ico},
    {Format::Gif, "GIF", check_gif},    {Format::Png, "PNG", check_png}, {Format::Jpeg, "JPEG", check_jpeg},
    {Format::Tiff, "TIFF", check_tiff}, {Format::Pnm, "PNM", check_pnm}, {Format::Pcx, "PCX", check_pcx},
    {Format::Tga, "TGA", check_tga},    {Format::Xpm, "XPM", check_xpm},
};

constexpr bool InFormatOrder()
{
    for (size_t i = 0; i < std::size(kFormatChecks); ++i)
        if (static_cast<size_t>(kFormatChecks[i].format) != i)
            return false;
    return std::size(kFormatChecks) == static_cast<size_t>(Format::Xpm) + 1;
}
static_assert(InFormatOrder(), "one check for each format, in the order of Format");

} // namespace

std::string message(Format format, const char* what)
{
    return std::string(format_name(format)) + ": " + what;
}

std::string too_large(Format format, uint64_t w, uint64_t h)
{
    char text[120];
    std::snprintf(text, sizeof text, "picture too large: %llu x %llu", static_cast<unsigned long long>(w),
                  static_cast<unsigned long long>(h));
    return message(format, text);
}

// Empty when the size is one the program can hold.
std::string size_error(Format format, uint64_t w, uint64_t h, uint64_t maxPixels)
{
    if (w == 0 || h == 0)
        return message(format, "picture without pixels");
    // Each side fits in 32 bits here, so the product cannot overflow.
    if (w > UINT32_MAX || h > UINT32_MAX || w * h > maxPixels)
        return too_large(format, w, h);
    return std::string();
}

Verdict refuse(std::string error)
{
    Verdict v;
    v.error = std::move(error);
    return v;
}

Verdict verdict(std::string error, std::vector<uint8_t>& data)
{
    if (!error.empty())
        return refuse(std::move(error));
    Verdict v;
    v.ok = true;
    v.data = std::move(data);
    return v;
}

const char* format_name(Format format)
{
    const size_t i = static_cast<size_t>(format);
    return i < std::size(kFormatChecks) ? kFormatChecks[i].name : "?";
}

Verdict check_picture_file(Format format, std::vector<uint8_t> data, int frame, uint64_t maxPixels)
{
    const size_t i = static_cast<size_t>(format);
    if (i >= std::size(kFormatChecks))
        return refuse("?");
    return kFormatChecks[i].check(data, format, frame, maxPixels);
}

} // namespace format_guard
