/*
 * Builds picture files in memory for the format tests and loads them back through the toolkit. The
 * number writers append to the end of a buffer, so a header is right only if its fields are
 * written in file order. The file builders put few limits on their arguments, which lets a test
 * describe damaged or extreme files. Load then turns such a buffer into a result with its size and
 * the errors logged on the way.
 */
#include "format_test_support.h"

namespace format_test {

// Keeps only the low 16 bits: 0x12345 is written as 45 23.
void Le16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Le32(Bytes& b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

void Be16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Be32(Bytes& b, uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

void Text(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

// The capture is set up before the load so that it sees the errors logged during it. On failure
// the width and height stay 0, but the errors are still copied.
Loaded Load(const Bytes& file)
{
    pictorn_test::LogCapture log;
    wxMemoryInputStream in(file.data(), file.size());
    Loaded loaded;
    loaded.ok = loaded.image.LoadFile(in, wxBITMAP_TYPE_ANY) && loaded.image.IsOk();
    if (loaded.ok)
    {
        loaded.width = loaded.image.GetWidth();
        loaded.height = loaded.image.GetHeight();
    }
    loaded.errors = log.errors;
    return loaded;
}

// Collects the distinct colours in order of first appearance by a linear search, so it suits small
// pictures of few colours. The pixels themselves are not changed.
wxImage WithPalette(wxImage picture)
{
    std::vector<unsigned char> r, g, b;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
        {
            bool known = false;
            for (size_t i = 0; i < r.size() && !known; ++i)
                known = r[i] == picture.GetRed(x, y) && g[i] == picture.GetGreen(x, y) && b[i] == picture.GetBlue(x, y);
            if (!known)
            {
                r.push_back(picture.GetRed(x, y));
                g.push_back(picture.GetGreen(x, y));
                b.push_back(picture.GetBlue(x, y));
            }
        }
    picture.SetPalette(wxPalette(int(r.size()), r.data(), g.data(), b.data()));
    return picture;
}

// Red alternates like a chessboard and green grows by 40 a column, up to 160, so a shifted or
// swapped pixel shows. That gives ten distinct colours.
wxImage SmallPicture()
{
    wxImage picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetRGB(x, y, (x + y) % 2 ? 255 : 0, uint8_t(x * 40), 0);
    return picture;
}

Bytes Bmp(int32_t w, int32_t h, unsigned bpp, uint32_t compression, uint32_t colors)
{
    Bytes b;
    Text(b, "BM");
    // The header is always followed by room for 256 palette entries, whatever colors says: 14 + 40
    // + 256 * 4 = 1078.
    Le32(b, 1078);
    Le32(b, 0);
    Le32(b, 1078);
    Le32(b, 40);
    Le32(b, uint32_t(w));
    // A negative height keeps its two's complement bits: -3 is written as FD FF FF FF.
    Le32(b, uint32_t(h));
    Le16(b, 1);
    Le16(b, bpp);
    Le32(b, compression);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, colors);
    Le32(b, 0);
    b.resize(1078, 0);
    b.push_back(0);  // RLE8: end of bitmap
    b.push_back(1);
    return b;
}

Bytes Tga(unsigned imageType, unsigned colorMapType, unsigned mapLength, unsigned mapBits, unsigned w, unsigned h,
          unsigned bits)
{
    Bytes b = {0, uint8_t(colorMapType), uint8_t(imageType)};
    Le16(b, 0);
    Le16(b, mapLength);
    b.push_back(uint8_t(mapBits));
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, w);
    Le16(b, h);
    b.push_back(uint8_t(bits));
    // This bit puts the first row at the top. Colour map and pixels are left for the caller to
    // append.
    b.push_back(0x20);
    return b;
}

Bytes Pcx(unsigned w, unsigned h, unsigned bytesPerLine, unsigned encoding, const Bytes& data)
{
    // The 128-byte header, the data, the 256-colour palette's marker and
    // the palette; laid out in one buffer of its final size.
    Bytes b(128 + data.size() + 1 + 768, 0x55);
    std::fill(b.begin(), b.begin() + 128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = uint8_t(encoding);
    b[3] = 8;
    // PCX stores the last coordinate, not the size: a width of 300 becomes 299, written 2B 01. A
    // width of 0 wraps to FF FF.
    b[8] = uint8_t(w - 1);
    b[9] = uint8_t((w - 1) >> 8);
    b[10] = uint8_t(h - 1);
    b[11] = uint8_t((h - 1) >> 8);
    b[65] = 1;
    b[66] = uint8_t(bytesPerLine);
    b[67] = uint8_t(bytesPerLine >> 8);
    std::copy(data.begin(), data.end(), b.begin() + 128);
    b[128 + data.size()] = 12;
    return b;
}

Bytes Gif(unsigned screenW, unsigned screenH, const Bytes& frames)
{
    Bytes b;
    Text(b, "GIF89a");
    Le16(b, screenW);
    Le16(b, screenH);
    b.push_back(0x80);  // a colour table of 2 entries
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.insert(b.end(), frames.begin(), frames.end());
    b.push_back(0x3B);
    return b;
}

// The block length is one byte, so codes may hold at most 255 bytes. The last byte closes the
// sub-blocks; a test can drop it to append more of them.
Bytes GifFrame(unsigned w, unsigned h, const Bytes& codes)
{
    Bytes b = {0x2C};
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, w);
    Le16(b, h);
    b.push_back(0);
    b.push_back(2);  // minimum code size
    b.push_back(uint8_t(codes.size()));
    b.insert(b.end(), codes.begin(), codes.end());
    b.push_back(0);
    return b;
}

Bytes Saved(const wxImage& picture, wxBitmapType type)
{
    wxMemoryOutputStream out;
    // A failed save marks the test as failed but does not stop it; whatever was written is still
    // returned.
    EXPECT_TRUE(picture.SaveFile(out, type));
    Bytes file(out.GetLength());
    out.CopyTo(file.data(), file.size());
    return file;
}

Bytes PngChunk(const char* type, const Bytes& content)
{
    Bytes chunk;
    Be32(chunk, uint32_t(content.size()));
    Text(chunk, type);
    chunk.insert(chunk.end(), content.begin(), content.end());
    uint32_t crc = 0xFFFFFFFFu;
    // The checksum covers the type and the content but not the length, hence the start at 4.
    for (size_t i = 4; i < chunk.size(); ++i)
    {
        crc ^= chunk[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    Be32(chunk, crc ^ 0xFFFFFFFFu);
    return chunk;
}

Bytes Tiff(const std::vector<std::pair<unsigned, uint32_t>>& entries, size_t stripBytes)
{
    Bytes b;
    Text(b, "II*");
    b.push_back(0);
    Le32(b, 8);
    Le16(b, unsigned(entries.size()));
    // Header, entry count, entries and the next-directory offset come first: with 3 entries the
    // strip starts at 8 + 2 + 36 + 4 = 50.
    const uint32_t strip = uint32_t(8 + 2 + 12 * entries.size() + 4);
    for (const auto& [tag, value] : entries)
    {
        Le16(b, tag);
        Le16(b, 4);
        Le32(b, 1);
        Le32(b, tag == 273 ? strip : value);
    }
    Le32(b, 0);
    b.resize(b.size() + stripBytes, 0x80);
    return b;
}

// Offsets count from the start of pictures and are reused in turn when there are fewer than count,
// so they must not be empty if count is above 0. With two entries, offset 0 becomes 6 + 32 = 38.
Bytes Icon(size_t count, const std::vector<size_t>& offsets, const Bytes& pictures)
{
    Bytes file = {0, 0, 1, 0};
    Le16(file, unsigned(count));
    const size_t start = 6 + 16 * count;
    for (size_t i = 0; i < count; ++i)
    {
        file.insert(file.end(), {5, 3, 0, 0, 1, 0, 32, 0});
        Le32(file, uint32_t(pictures.size()));
        Le32(file, uint32_t(start + offsets[i % offsets.size()]));
    }
    file.insert(file.end(), pictures.begin(), pictures.end());
    return file;
}

std::string XpmFile(const std::vector<std::string>& strings)
{
    std::string text = "/* XPM */\nstatic char *x[] = {\n";
    // Strings go in unescaped, so a quote or backslash must already be escaped by the caller.
    for (const std::string& s : strings)
        text += "\"" + s + "\",\n";
    return text + "};\n";
}

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace format_test
