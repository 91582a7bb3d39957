#include "formats/check_tools.h"

#include <algorithm>

namespace format_guard {

namespace {

// Every picture of the directory is checked: which one the decoder takes
// depends on the header fields and is not ours to guess. A PNG picture is
// cut down to its kept chunks where it lies (never longer than before).
// Entries may share a picture, which is then checked once; pictures that
// overlap otherwise are refused, so that the work stays within the file's
// size however many entries the directory has.
std::string check_icons(std::vector<uint8_t>& data, Format format, uint64_t maxPixels)
{
    const Bytes b{data};
    const uint32_t count = b.le16(4);
    if (!b.has(0, 6) || count == 0 || !b.has(6, size_t(count) * 16))
        return message(format, "damaged directory");
    auto offset = [&](uint32_t i) { return size_t(b.le32(6 + size_t(i) * 16 + 12)); };
    auto isPng = [&](size_t at) { return b.has(at, 8) && b.u8(at) == 0x89; };
    std::vector<size_t> pngs;
    for (uint32_t i = 0; i < count; ++i)
        if (isPng(offset(i)))
            pngs.push_back(offset(i));
    std::sort(pngs.begin(), pngs.end());
    pngs.erase(std::unique(pngs.begin(), pngs.end()), pngs.end());
    std::vector<uint8_t> kept;
    size_t checkedUpTo = 0;
    for (size_t at : pngs)
    {
        if (at < checkedUpTo)
            return message(format, "damaged directory (pictures overlap)");
        size_t end = 0;
        std::string error = walk_png_chunks(b, at, maxPixels, format, end);
        if (!error.empty())
            return error;
        copy_kept_png_chunks(b, at, end, kept);
        std::copy(kept.begin(), kept.end(), data.begin() + long(at));
        checkedUpTo = end;
    }
    // The other pictures' headers as the decoder will find them, after the
    // PNG pictures were cut; no entry may now point into one of those.
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t at = offset(i);
        if (isPng(at))
        {
            if (!std::binary_search(pngs.begin(), pngs.end(), at))
                return message(format, "damaged directory (pictures overlap)");
            continue;
        }
        std::string error = check_dib_header(b, at, format, true, maxPixels);
        if (!error.empty())
            return error;
    }
    return std::string();
}

} // namespace

Verdict check_ico(std::vector<uint8_t>& data, Format format, int, uint64_t maxPixels)
{
    return verdict(check_icons(data, format, maxPixels), data);
}

} // namespace format_guard
