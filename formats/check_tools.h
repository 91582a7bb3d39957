// What the checks of the formats share: reading the file's numbers, the
// wording of their messages, and the table that finds a format's check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/format_guard.h"

namespace format_guard {

// Reads little- and big-endian numbers at a position, as 0 past the end, so
// that a short file fails the checks that follow instead of reading beyond.
struct Bytes
{
    const std::vector<uint8_t>& d;
    uint32_t u8(size_t at) const { return at < d.size() ? d[at] : 0; }
    uint32_t le16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t be16(size_t at) const { return u8(at) << 8 | u8(at + 1); }
    uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
    uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
    uint64_t le64(size_t at) const { return le32(at) | uint64_t(le32(at + 4)) << 32; }
    uint64_t be64(size_t at) const { return uint64_t(be32(at)) << 32 | be32(at + 4); }
    bool has(size_t at, size_t n) const { return at <= d.size() && n <= d.size() - at; }
};

// "FORMAT: what".
std::string message(Format format, const char* what);
std::string too_large(Format format, uint64_t w, uint64_t h);
// Empty when the size is one the program can hold.
std::string size_error(Format format, uint64_t w, uint64_t h, uint64_t maxPixels);
Verdict refuse(std::string error);
// The file as it is when error is empty, refused with error otherwise.
Verdict verdict(std::string error, std::vector<uint8_t>& data);

// Shared by the PNG check and the icons, which may hold PNG pictures.
std::string check_png_header(const Bytes& b, size_t at, Format format, uint64_t maxPixels);
std::string walk_png_chunks(const Bytes& b, size_t at, uint64_t maxPixels, Format format, size_t& end);
void copy_kept_png_chunks(const Bytes& b, size_t at, size_t end, std::vector<uint8_t>& out);
// Shared by the BMP check and the icons.
std::string check_dib_header(const Bytes& b, size_t at, Format format, bool withMask, uint64_t maxPixels);

// A format's check: the file's verdict, for the frame asked for (-1: the
// first), every picture bounded by maxPixels. One for each format, in
// bmp.cpp, ico.cpp, gif.cpp and so on.
using Check = Verdict (*)(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_bmp(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_ico(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_gif(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_png(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_jpeg(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_tiff(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_pnm(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_pcx(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_tga(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);
Verdict check_xpm(std::vector<uint8_t>& data, Format format, int frame, uint64_t maxPixels);

} // namespace format_guard
