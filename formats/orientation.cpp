/*
 * Strips the EXIF prefix from a segment, takes byte order and directory offset from the TIFF
 * header behind it, and scans that one directory for the first matching orientation entry.
 */
#include "formats/orientation.h"

namespace {

// The EXIF block is a little TIFF file: its byte order is given by its first
// two bytes.
struct TiffReader
{
    const uint8_t* data;
    size_t size;
    bool little;

    // Subtracts rather than adds, so a huge offset from the file cannot wrap round; U16 and U32
    // check nothing themselves.
    bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    unsigned U16(size_t at) const { return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1]; }
    uint32_t U32(size_t at) const
    {
        const uint32_t a = U16(at), b = U16(at + 2);
        return little ? a | b << 16 : a << 16 | b;
    }
};

} // namespace

int ExifOrientation(const uint8_t* segment, size_t size)
{
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Prefix plus TIFF header: the reads at 0 to 7 below rely on this.
    if (!segment || size < 6 + 8)
        return 1;
    for (size_t i = 0; i < 6; ++i)
        if (segment[i] != kExif[i])
            return 1;
    TiffReader tiff{segment + 6, size - 6, false};
    if (tiff.data[0] == 'I' && tiff.data[1] == 'I')
        tiff.little = true;
    else if (!(tiff.data[0] == 'M' && tiff.data[1] == 'M'))
        return 1;
    if (tiff.U16(2) != 42)
        return 1;
    const size_t directory = tiff.U32(4);
    if (!tiff.Has(directory, 2))
        return 1;
    const unsigned entries = tiff.U16(directory);
    for (unsigned i = 0; i < entries; ++i)
    {
        // With the directory at 8, entries start at 10, 22, 34.
        const size_t entry = directory + 2 + 12 * size_t(i);
        if (!tiff.Has(entry, 12))
            return 1;
        // Tag 274, a SHORT of count 1, stored in the entry itself.
        if (tiff.U16(entry) == 0x0112 && tiff.U16(entry + 2) == 3 && tiff.U32(entry + 4) == 1)
        {
            // A SHORT fills the first two bytes of the four-byte value field in either byte order,
            // so U32 would misread it in big-endian data.
            const unsigned value = tiff.U16(entry + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}
