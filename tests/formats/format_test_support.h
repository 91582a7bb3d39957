// What the tests of the format checks share: building files byte by byte,
// and loading them as the program does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/anidecod.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/mstream.h>
#include <wx/palette.h>
#include <wx/xpmdecod.h>

#include "formats/format_guard.h"
#include "picture_files/handlers.h"
#include "test_support.h"

namespace format_test {

using Bytes = std::vector<uint8_t>;

void Le16(Bytes& b, unsigned v);

void Le32(Bytes& b, uint32_t v);

void Be16(Bytes& b, unsigned v);

void Be32(Bytes& b, uint32_t v);

void Text(Bytes& b, const std::string& s);

struct Loaded
{
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::string> errors;
    wxImage image;
};

// Loads as the program does: any registered format, found by content.
Loaded Load(const Bytes& file);

// The toolkit writes GIF files only of pictures that carry a palette.
wxImage WithPalette(wxImage picture);

wxImage SmallPicture();

// A BMP header: file header, then a 40-byte info header.
Bytes Bmp(int32_t w, int32_t h, unsigned bpp, uint32_t compression, uint32_t colors);

// A TGA header of 18 bytes.
Bytes Tga(unsigned imageType, unsigned colorMapType, unsigned mapLength, unsigned mapBits, unsigned w, unsigned h,
          unsigned bits);

// A PCX header of 128 bytes, then the data, then (for 8-bit pictures) the
// palette.
Bytes Pcx(unsigned w, unsigned h, unsigned bytesPerLine, unsigned encoding, const Bytes& data);

Bytes Gif(unsigned screenW, unsigned screenH, const Bytes& frames);

// A frame of w by h at the origin with the given code bytes in one block.
Bytes GifFrame(unsigned w, unsigned h, const Bytes& codes);

// The bytes of a picture as the toolkit saves it.
Bytes Saved(const wxImage& picture, wxBitmapType type);

// A PNG chunk with its checksum.
Bytes PngChunk(const char* type, const Bytes& content);

// A little-endian TIFF of one strip of gray bytes after its directory: each
// entry one LONG value, tag 273 pointing at the strip.
Bytes Tiff(const std::vector<std::pair<unsigned, uint32_t>>& entries, size_t stripBytes);

// An icon file whose directory has count entries, each pointing at one of
// the pictures (offsets from the start of the file).
Bytes Icon(size_t count, const std::vector<size_t>& offsets, const Bytes& pictures);

std::string XpmFile(const std::vector<std::string>& strings);

Bytes AsBytes(const std::string& text);

} // namespace format_test
