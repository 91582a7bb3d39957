// Checks made on a picture file of one of the toolkit's formats before the
// toolkit decodes it. The toolkit's decoders trust their headers: a few bytes
// can make them allocate gigabytes, decode hundreds of unused frames, or read
// past their buffers. Each format's header is read here, and a file whose
// picture is larger than the LBM reader accepts, or whose structure the
// decoder would mishandle, is refused with a message before any decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace format_guard {

enum class Format
{
    Bmp,
    Ico,
    Cur,
    Gif,
    Png,
    Jpeg,
    Tiff,
    Pnm,
    Pcx,
    Tga,
    Xpm
};

// What the toolkit gets to decode: the file's bytes; for a GIF only up to
// the end of the frame shown, so the decoder never builds the others; for a
// PNM file its pixels rewritten as 8-bit binary samples under a plain
// header; for an XPM file its strings instead, already taken out of the C
// source.
struct Verdict
{
    bool ok = false;
    std::string error; // why the file is refused, as the user sees it
    // Why the picture the decoder gets is incomplete (the file is damaged):
    // it is loaded all the same, and this is said with it. Empty when whole.
    std::string damage;
    std::vector<uint8_t> data;
    std::vector<std::string> xpmStrings;
};

// The format's name in messages ("BMP", "GIF", ...).
const char* format_name(Format format);

// The largest picture let through: the LBM reader's bound, 2^26 pixels.
extern const uint64_t kMaxPixels;

// Looks at the whole file. frame is the frame asked for (-1: the first),
// which only GIF files use; maxPixels bounds every picture in the file.
Verdict check_picture_file(Format format, std::vector<uint8_t> data, int frame = -1, uint64_t maxPixels = kMaxPixels);

} // namespace format_guard
