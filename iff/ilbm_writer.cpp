#include "iff/ilbm_writer.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <new>

#include "iff/ilbm_reader.h"

namespace lbm_writer {

namespace {

const char kTooLarge[] = "picture too large for an LBM file";

void write_id(std::vector<uint8_t>& out, const char (&id)[5])
{
    out.insert(out.end(), id, id + 4);
}

void patch_be32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 24);
    out[at + 1] = static_cast<uint8_t>(value >> 16);
    out[at + 2] = static_cast<uint8_t>(value >> 8);
    out[at + 3] = static_cast<uint8_t>(value);
}

// Transposes an 8 x 8 bit matrix held one row per byte. With the index of
// pixel k in byte 7 - k (byte 0 the least significant), byte p of the result
// holds bit p of the eight indices, pixel k in bit 7 - k: one plane byte.
uint64_t transpose_bits(uint64_t x)
{
    x = (x & 0xAA55AA55AA55AA55ull) | ((x & 0x00AA00AA00AA00AAull) << 7) | ((x >> 7) & 0x00AA00AA00AA00AAull);
    x = (x & 0xCCCC3333CCCC3333ull) | ((x & 0x0000CCCC0000CCCCull) << 14) | ((x >> 14) & 0x0000CCCC0000CCCCull);
    x = (x & 0xF0F0F0F00F0F0F0Full) | ((x & 0x00000000F0F0F0F0ull) << 28) | ((x >> 28) & 0x00000000F0F0F0F0ull);
    return x;
}

// Splits one row of colour indices into its 8 plane rows of rowBytes bytes
// each, plane 0 (the lowest index bit) first, leftmost pixel in the top bit.
// Eight pixels are handled at once, as a bit matrix.
void split_planes(const uint16_t* indices, int width, size_t rowBytes, uint8_t* planes)
{
    const size_t usedBytes = (static_cast<size_t>(width) + 7) / 8;
    for (size_t byte = 0; byte < usedBytes; ++byte)
    {
        const size_t first = byte * 8;
        const size_t count = std::min<size_t>(8, static_cast<size_t>(width) - first);
        // Pixel k in byte 7 - k; missing pixels at the row's end are 0.
        uint64_t matrix = 0;
        if (count == 8)
        {
            for (size_t k = 0; k < 8; ++k)
                matrix |= static_cast<uint64_t>(indices[first + k] & 0xFF) << (8 * (7 - k));
        }
        else
        {
            for (size_t k = 0; k < count; ++k)
                matrix |= static_cast<uint64_t>(indices[first + k] & 0xFF) << (8 * (7 - k));
        }
        const uint64_t planeBytes = transpose_bits(matrix);
        for (size_t p = 0; p < 8; ++p)
            planes[p * rowBytes + byte] = static_cast<uint8_t>(planeBytes >> (8 * p));
    }
    for (size_t p = 0; p < 8; ++p)
        for (size_t byte = usedBytes; byte < rowBytes; ++byte)
            planes[p * rowBytes + byte] = 0;
}

} // namespace

size_t compress_byterun1(const uint8_t* row, size_t n, uint8_t* out)
{
    size_t o = 0;
    size_t i = 0;
    while (i < n)
    {
        if (i + 1 < n && row[i] == row[i + 1])
        {
            size_t run = 2;
            while (run < 128 && i + run < n && row[i + run] == row[i])
                ++run;
            out[o++] = static_cast<uint8_t>(257 - run); // 1 - run as a signed byte
            out[o++] = row[i];
            i += run;
        }
        else
        {
            const size_t countAt = o++;
            size_t copied = 0;
            do
            {
                out[o++] = row[i++];
                ++copied;
            } while (copied < 128 && i < n && !(i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2]));
            out[countAt] = static_cast<uint8_t>(copied - 1);
        }
    }
    return o;
}

void write_be16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void write_be32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

bool encode_ilbm(const RgbPicture& picture, const ColorTable* palette, std::vector<uint8_t>& file, Messages& messages,
                 const std::vector<bool>* reserved)
{
    file.clear();
    if (!picture.rgb || picture.width <= 0 || picture.height <= 0)
        return false;
    // The header keeps 16 bits of each side; a larger picture would come
    // back as a different one.
    if (picture.width > kMaxSide || picture.height > kMaxSide)
    {
        messages.emplace_back(kTooLarge);
        return false;
    }
    // Nor is a file written that the reader would refuse to open again.
    if (uint64_t(picture.width) * uint64_t(picture.height) > lbm::maxPicturePixels)
    {
        char text[120];
        std::snprintf(text, sizeof text, "%s: %d x %d is more than %llu pixels", kTooLarge, picture.width,
                      picture.height, static_cast<unsigned long long>(lbm::maxPicturePixels));
        messages.emplace_back(text);
        return false;
    }

    // An empty palette has no colour to map a pixel to: the picture's own
    // colours serve instead.
    if (palette && palette->empty())
        palette = nullptr;

    ColorTable table;
    std::unique_ptr<ColorLookup> lookup;
    std::unique_ptr<ColorTableBuilder> builder;
    try
    {
        // With a palette the table is known before the first row; a
        // picture's own colours are gathered while the rows are packed, so
        // every pixel is looked at once. Either way a pixel gets the lowest
        // table index of its colour.
        try
        {
            if (palette && palette->size() <= static_cast<size_t>(kMaxColors))
            {
                table = *palette;
                lookup = std::make_unique<ColorLookup>(table, messages, reserved);
            }
            else if (!palette)
                builder = std::make_unique<ColorTableBuilder>(kMaxColors);
        }
        catch (const std::bad_alloc&)
        {
            messages.emplace_back("out of memory allocating hash table");
            return false;
        }
        // The BODY has 8 planes, so a palette with an index above 255
        // cannot be stored.
        if (!lookup && !builder)
        {
            messages.emplace_back("too many colors (maximum is 256)");
            return false;
        }

        const int width = picture.width;
        const int height = picture.height;
        const size_t rowBytes = 2 * ((static_cast<size_t>(width) + 15) / 16);

        // The BODY is packed after room for the largest header; the header
        // goes in front of it once the colour table is complete.
        const size_t headerRoom = 56 + 3 * static_cast<size_t>(kMaxColors);
        // Room for the worst case up to a point, so a typical picture is
        // packed without the file being moved around as it grows.
        const uint64_t worstBody = uint64_t(height) * 8 * byterun1_bound(rowBytes);
        file.reserve(headerRoom + static_cast<size_t>(std::min<uint64_t>(worstBody + 1, uint64_t(1) << 26)));
        file.resize(headerRoom);

        std::vector<uint16_t> indices(static_cast<size_t>(width));
        std::vector<uint8_t> planes(8 * rowBytes);
        std::vector<uint8_t> packed(8 * byterun1_bound(rowBytes));
        for (int y = 0; y < height; ++y)
        {
            if (lookup)
                map_row_to_indices(picture, y, *lookup, indices.data());
            else if (!builder->add_row(picture, y, indices.data()))
            {
                file.clear();
                file.shrink_to_fit();
                messages.emplace_back("too many colors (maximum is 256)");
                return false;
            }
            split_planes(indices.data(), width, rowBytes, planes.data());
            size_t length = 0;
            for (size_t p = 0; p < 8; ++p)
                length += compress_byterun1(&planes[p * rowBytes], rowBytes, &packed[length]);
            file.insert(file.end(), packed.begin(), packed.begin() + static_cast<long>(length));
        }
        lookup.reset();
        if (builder)
        {
            table = std::move(builder->table);
            builder.reset();
        }

        const uint64_t bodySize = file.size() - headerRoom;
        if (bodySize % 2)
            file.push_back(0);

        const uint32_t cmapSize = static_cast<uint32_t>(3 * table.size());
        std::vector<uint8_t> header;
        write_id(header, "FORM");
        write_be32(header, 0); // FORM size, set below
        write_id(header, "ILBM");

        write_id(header, "BMHD");
        write_be32(header, 20);
        write_be16(header, static_cast<uint32_t>(width));  // w
        write_be16(header, static_cast<uint32_t>(height)); // h
        write_be16(header, 0);                             // x
        write_be16(header, 0);                             // y
        header.push_back(8);                               // nPlanes
        header.push_back(0);                               // masking: none
        header.push_back(1);                               // compression: ByteRun1
        header.push_back(0x80);                            // flags: CMAP holds full 8-bit values
        write_be16(header, 0);                             // transparentColor
        header.push_back(1);                               // xAspect
        header.push_back(1);                               // yAspect
        write_be16(header, static_cast<uint32_t>(width));  // pageWidth
        write_be16(header, static_cast<uint32_t>(height)); // pageHeight

        write_id(header, "CMAP");
        write_be32(header, cmapSize);
        for (const RgbColor& c : table)
        {
            header.push_back(c.r);
            header.push_back(c.g);
            header.push_back(c.b);
        }
        if (cmapSize % 2)
            header.push_back(0);

        write_id(header, "BODY");
        write_be32(header, static_cast<uint32_t>(bodySize));

        // Everything after the FORM size field.
        const uint64_t formSize = header.size() + (file.size() - headerRoom) - 8;
        if (bodySize > UINT32_MAX || formSize > UINT32_MAX)
        {
            file.clear();
            file.shrink_to_fit();
            messages.emplace_back(kTooLarge);
            return false;
        }
        patch_be32(header, 4, static_cast<uint32_t>(formSize));
        const size_t start = headerRoom - header.size();
        std::copy(header.begin(), header.end(), file.begin() + static_cast<long>(start));
        file.erase(file.begin(), file.begin() + static_cast<long>(start));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        lookup.reset();
        file.clear();
        file.shrink_to_fit();
        messages.emplace_back("out of memory allocating a row");
        return false;
    }
}

} // namespace lbm_writer
