// Helpers for the writer tests: pictures built in code, saving through the
// toolkit into memory, and a small independent walk of the written file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/palette.h>

namespace writer_test {

using Bytes = std::vector<uint8_t>;

struct Rgb
{
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline wxImage MakePicture(int w, int h, const std::function<Rgb(int x, int y)>& color)
{
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Rgb c = color(x, y);
            image.SetRGB(x, y, c.r, c.g, c.b);
        }
    return image;
}

inline wxPalette MakePalette(const std::vector<Rgb>& colors)
{
    std::vector<unsigned char> r, g, b;
    for (const Rgb& c : colors)
    {
        r.push_back(c.r);
        g.push_back(c.g);
        b.push_back(c.b);
    }
    return wxPalette(static_cast<int>(colors.size()), r.data(), g.data(), b.data());
}

// Saves through the toolkit's handler list, as the program does.
inline bool SaveToBytes(const wxImage& image, Bytes& bytes)
{
    wxMemoryOutputStream out;
    const bool ok = image.SaveFile(out, wxBITMAP_TYPE_IFF);
    bytes.resize(out.GetLength());
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    return ok;
}

inline uint32_t Be32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline uint16_t Be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Unpacks ByteRun1 data; false when a packet runs past the end of the data.
inline bool UnpackByteRun1(const uint8_t* data, size_t n, Bytes& out)
{
    size_t i = 0;
    while (i < n)
    {
        const int8_t count = static_cast<int8_t>(data[i++]);
        if (count >= 0)
        {
            if (i + size_t(count) + 1 > n)
                return false;
            out.insert(out.end(), data + i, data + i + count + 1);
            i += size_t(count) + 1;
        }
        else if (count != -128)
        {
            if (i >= n)
                return false;
            out.insert(out.end(), size_t(1 - count), data[i++]);
        }
    }
    return true;
}

// The written file taken apart: chunk data by id, in file order.
struct ParsedFile
{
    std::string error; // empty when the layout is sound
    std::vector<std::string> order;
    std::map<std::string, Bytes> chunks;
};

inline ParsedFile ParseForm(const Bytes& file)
{
    ParsedFile p;
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "FORM" ||
        std::string(file.begin() + 8, file.begin() + 12) != "ILBM")
    {
        p.error = "no FORM ILBM header";
        return p;
    }
    if (Be32(file, 4) + size_t(8) != file.size())
    {
        p.error = "FORM size does not match the file length";
        return p;
    }
    size_t at = 12;
    while (at < file.size())
    {
        if (at + 8 > file.size())
        {
            p.error = "truncated chunk header";
            return p;
        }
        const std::string id(file.begin() + long(at), file.begin() + long(at) + 4);
        const uint32_t size = Be32(file, at + 4);
        const size_t padded = size + (size & 1);
        if (at + 8 + padded > file.size())
        {
            p.error = "chunk " + id + " runs past the end";
            return p;
        }
        if (size & 1 && file[at + 8 + size] != 0)
        {
            p.error = "pad byte of " + id + " is not zero";
            return p;
        }
        p.order.push_back(id);
        p.chunks[id] = Bytes(file.begin() + long(at) + 8, file.begin() + long(at + 8 + size));
        at += 8 + padded;
    }
    return p;
}

// Unpacks the BODY as 8 plane rows of rowBytes per picture row, checking
// that every plane row is packed by itself and that nothing is left over.
inline bool UnpackBody(const Bytes& body, int width, int height, std::vector<Bytes>& planeRows)
{
    const size_t rowBytes = 2 * ((size_t(width) + 15) / 16);
    size_t i = 0;
    for (int row = 0; row < height * 8; ++row)
    {
        Bytes plane;
        while (plane.size() < rowBytes)
        {
            if (i >= body.size())
                return false;
            const int8_t count = static_cast<int8_t>(body[i]);
            const size_t packetEnd = count >= 0 ? i + 2 + size_t(count) : i + 2;
            if (count == -128 || packetEnd > body.size())
                return false;
            if (!UnpackByteRun1(&body[i], packetEnd - i, plane))
                return false;
            i = packetEnd;
        }
        if (plane.size() != rowBytes)
            return false; // a packet crossed into the next plane row
        planeRows.push_back(plane);
    }
    return i == body.size();
}

// Colour index of every pixel from unpacked plane rows.
inline std::vector<int> IndicesFromPlanes(const std::vector<Bytes>& planeRows, int width, int height)
{
    std::vector<int> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int index = 0;
            for (int p = 0; p < 8; ++p)
                if (planeRows[size_t(y * 8 + p)][size_t(x / 8)] & (0x80 >> (x % 8)))
                    index |= 1 << p;
            indices.push_back(index);
        }
    return indices;
}

} // namespace writer_test
