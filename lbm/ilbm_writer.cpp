#include "lbm/ilbm_writer.h"

#include <algorithm>
#include <memory>
#include <new>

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

// Splits one row of colour indices into its 8 plane rows of rowBytes bytes
// each, plane 0 (the lowest index bit) first, leftmost pixel in the top bit.
// Eight pixels are handled at once: their indices sit one per byte in a
// 64-bit word, and a multiply gathers one bit of every byte into one byte.
void split_planes(const uint16_t* indices, int width, size_t rowBytes, uint8_t* planes)
{
    const size_t usedBytes = (static_cast<size_t>(width) + 7) / 8;
    for (size_t byte = 0; byte < usedBytes; ++byte)
    {
        const size_t first = byte * 8;
        uint64_t packed = 0;
        if (first + 8 <= static_cast<size_t>(width))
        {
            for (size_t k = 0; k < 8; ++k)
                packed |= static_cast<uint64_t>(indices[first + k] & 0xFF) << (8 * k);
        }
        else
        {
            for (size_t k = 0; first + k < static_cast<size_t>(width); ++k)
                packed |= static_cast<uint64_t>(indices[first + k] & 0xFF) << (8 * k);
        }
        for (size_t p = 0; p < 8; ++p)
        {
            const uint64_t bits = (packed >> p) & 0x0101010101010101ull;
            // Bit p of pixel k (byte k) lands on bit 7 - k of the top byte.
            planes[p * rowBytes + byte] = static_cast<uint8_t>((bits * 0x8040201008040201ull) >> 56);
        }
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

bool encode_ilbm(const RgbPicture& picture, const ColorTable* palette, std::vector<uint8_t>& file,
                 Messages& messages)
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

    ColorTable table;
    std::unique_ptr<ColorLookup> lookup;
    try
    {
        if (!build_color_table(picture, palette, kMaxColors, table, messages))
            return false;
        // The BODY has 8 planes, so an index above 255 cannot be stored.
        if (table.size() > static_cast<size_t>(kMaxColors))
        {
            messages.emplace_back("too many colors (maximum is 256)");
            return false;
        }
        try
        {
            lookup = std::make_unique<ColorLookup>(table, messages);
        }
        catch (const std::bad_alloc&)
        {
            messages.emplace_back("out of memory allocating hash table");
            return false;
        }

        const int width = picture.width;
        const int height = picture.height;
        const size_t rowBytes = 2 * ((static_cast<size_t>(width) + 15) / 16);
        const uint32_t cmapSize = static_cast<uint32_t>(3 * table.size());

        write_id(file, "FORM");
        write_be32(file, 0); // FORM size, known once the BODY is packed
        write_id(file, "ILBM");

        write_id(file, "BMHD");
        write_be32(file, 20);
        write_be16(file, static_cast<uint32_t>(width));  // w
        write_be16(file, static_cast<uint32_t>(height)); // h
        write_be16(file, 0);                             // x
        write_be16(file, 0);                             // y
        file.push_back(8);                               // nPlanes
        file.push_back(0);                               // masking: none
        file.push_back(1);                               // compression: ByteRun1
        file.push_back(0x80);                            // flags: CMAP holds full 8-bit values
        write_be16(file, 0);                             // transparentColor
        file.push_back(1);                               // xAspect
        file.push_back(1);                               // yAspect
        write_be16(file, static_cast<uint32_t>(width));  // pageWidth
        write_be16(file, static_cast<uint32_t>(height)); // pageHeight

        write_id(file, "CMAP");
        write_be32(file, cmapSize);
        for (const RgbColor& c : table)
        {
            file.push_back(c.r);
            file.push_back(c.g);
            file.push_back(c.b);
        }
        if (cmapSize % 2)
            file.push_back(0);

        write_id(file, "BODY");
        const size_t bodySizeAt = file.size();
        write_be32(file, 0);
        const size_t bodyStart = file.size();

        // Room for the worst case up to a point, so a typical picture is
        // packed without the file being moved around as it grows.
        const uint64_t worstBody = uint64_t(height) * 8 * byterun1_bound(rowBytes);
        file.reserve(file.size() + static_cast<size_t>(std::min<uint64_t>(worstBody + 1, uint64_t(1) << 26)));

        std::vector<uint16_t> indices(static_cast<size_t>(width));
        std::vector<uint8_t> planes(8 * rowBytes);
        std::vector<uint8_t> packed(8 * byterun1_bound(rowBytes));
        for (int y = 0; y < height; ++y)
        {
            map_row_to_indices(picture, y, *lookup, indices.data());
            split_planes(indices.data(), width, rowBytes, planes.data());
            size_t length = 0;
            for (size_t p = 0; p < 8; ++p)
                length += compress_byterun1(&planes[p * rowBytes], rowBytes, &packed[length]);
            file.insert(file.end(), packed.begin(), packed.begin() + static_cast<long>(length));
        }
        lookup.reset();

        const uint64_t bodySize = file.size() - bodyStart;
        if (bodySize % 2)
            file.push_back(0);
        // Everything after the FORM size field.
        const uint64_t formSize = file.size() - 8;
        if (formSize > UINT32_MAX)
        {
            file.clear();
            file.shrink_to_fit();
            messages.emplace_back(kTooLarge);
            return false;
        }
        patch_be32(file, 4, static_cast<uint32_t>(formSize));
        patch_be32(file, bodySizeAt, static_cast<uint32_t>(bodySize));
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
