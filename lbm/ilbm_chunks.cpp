// The FORM and its chunk walk, and the header and colour chunks.
#include <algorithm>
#include <new>

#include "lbm/ilbm_decoder.h"

namespace lbm {

namespace {

bool known_form_type(uint32_t type)
{
    return type == ID_ILBM || type == ID_PBM || type == ID_RGBN || type == ID_RGB8;
}

LBMColorMap& ensure_colormap(Source& in, std::unique_ptr<LBMColorMap>& cmap)
{
    if (!cmap)
    {
        charge(in, sizeof(LBMColorMap));
        cmap = std::make_unique<LBMColorMap>();
    }
    return *cmap;
}

// Entries of `entrySize` bytes a chunk claims, limited to those that can
// still be in the input, so a size field alone never sizes an allocation.
size_t entries_present(const Source& in, uint32_t size, size_t entrySize)
{
    size_t claimed = size / entrySize;
    size_t present = (in.left() + entrySize - 1) / entrySize;
    return std::min(claimed, present);
}

void create_picture(LoadState& st)
{
    const BitMapHeader& h = *st.header;
    // Refused before anything is allocated: a 60-byte file must not make
    // us allocate gigabytes.
    if (uint64_t(h.w) * uint64_t(h.h) > st.in.maxPixels)
    {
        report(st.in, "picture too large: %d x %d", int(h.w), int(h.h));
        throw LoadAborted();
    }
    st.picture.reset();
    charge(st.in, size_t(h.w) * h.h * 3);
    if (!st.picture.create(h.w, h.h))
        throw std::bad_alloc();
}

// Reads one chunk and dispatches it; returns its byte count in the FORM, or
// nothing when the input ended inside the chunk header.
std::optional<uint64_t> walk_chunk(LoadState& st)
{
    Source& in = st.in;
    uint32_t id = read_be32(in, nullptr, ID_FORM);
    uint32_t size = read_be32(in, nullptr, id);
    if (in.eof)
        return std::nullopt;

    if (id == ID_END)
    {
        if (size != 0)
            skip_bytes(in, id, size);
        st.endSeen = true;
    }
    else if (st.bodyDone)
    {
        skip_bytes(in, id, size);
    }
    else
    {
        int64_t budget = size;
        switch (id)
        {
        case ID_BMHD:
            st.header = read_header_chunk(in, id, size);
            if (st.header)
                create_picture(st);
            break;
        case ID_BODY:
            if (st.header && st.header->nPlanes == 0)
                skip_bytes(in, id, size);
            else
            {
                convert_body(st, &budget);
                st.bodyDone = true;
            }
            break;
        case ID_CAMG:
            if (size != 4)
                report(in, "%s chunk size mismatch", id_text(id).c_str());
            st.camg = read_be32(in, nullptr, id);
            break;
        case ID_CLUT:
            st.colormap = read_lut_chunk(std::move(st.colormap), in, id, size);
            break;
        case ID_CMAP:
            st.colormap = read_color_chunk(std::move(st.colormap), in, id, size);
            break;
        case ID_CMYK:
            st.colormap = read_cmyk_chunk(std::move(st.colormap), in, id, size);
            break;
        case ID_CTBL:
        case ID_SHAM:
            st.colormap = read_line_palettes(std::move(st.colormap), in, id, size);
            break;
        case ID_DCOL: {
            if (size != 4)
                report(in, "%s chunk size mismatch", id_text(id).c_str());
            DcolPlanes d;
            d.red = read_u8(in, nullptr, id);
            d.green = read_u8(in, nullptr, id);
            d.blue = read_u8(in, nullptr, id);
            read_u8(in, nullptr, id);
            st.dcol = d;
            break;
        }
        case ID_DPI:
            read_be16(in, nullptr, id);
            read_be16(in, nullptr, id);
            break;
        case ID_PCHG:
            st.colormap = read_palette_changes(std::move(st.colormap), in, id, size);
            break;
        default:
            // Annotations, colour cycling, thumbnails and unknown chunks.
            skip_bytes(in, id, size);
            break;
        }
    }

    uint64_t count = 8 + uint64_t(size);
    if (size & 1)
    {
        read_u8(in, nullptr, id);
        ++count;
    }
    return count;
}

void walk_form(LoadState& st)
{
    Source& in = st.in;
    if (read_be32(in, nullptr, ID_FORM) != ID_FORM)
        report(in, "input is not a FORM type IFF file");
    st.formSize = read_be32(in, nullptr, ID_FORM);
    st.formType = read_be32(in, nullptr, ID_FORM);
    if (!known_form_type(st.formType))
        report(in, "input is not an ILBM, RGBN, RGB8 or PBM type FORM IFF file");

    // The count is 64-bit, so FORM and chunk sizes near 2^32 cannot wrap it;
    // and the walk stops with the input, whatever the FORM size claims.
    st.walked = 4;
    while (!in.eof && uint64_t(st.formSize) >= st.walked + 8)
    {
        std::optional<uint64_t> count = walk_chunk(st);
        if (!count)
            break;
        st.walked += *count;
        if (st.endSeen)
            break;
    }
}

} // namespace

DecodeResult decode_lbm(const uint8_t* data, size_t size, const DecodeOptions& options)
{
    DecodeResult result;
    Source in;
    in.data = data;
    in.size = data ? size : 0;
    in.streamError = options.streamError;
    in.maxPixels = options.maxPixels;
    in.memoryLimit = options.memoryLimit;
    in.maxMessages = options.maxMessages;
    in.messages = &result.messages;

    LoadState st(in);
    try
    {
        walk_form(st);
        if (st.header && st.header->nPlanes == 0)
        {
            if (colors_exist(st.colormap.get()))
                prepare_colormap(&*st.header, st.colormap.get());
            else
                report(in, "no colormap");
        }
        else if (!st.bodyDone)
        {
            report(in, "no %s or %s chunk found", id_text(ID_BODY).c_str(), id_text(ID_CMAP).c_str());
            return result;
        }
        result.ok = true;
        result.picture = std::move(st.picture);
    }
    catch (const LoadAborted&)
    {
    }
    catch (const std::bad_alloc&)
    {
        report(in, "out of memory allocating a row");
    }
    return result;
}

std::optional<BitMapHeader> read_header_chunk(Source& in, uint32_t id, uint32_t size)
{
    if (size != 20)
    {
        skip_bytes(in, id, size);
        return std::nullopt;
    }
    int64_t budget = size;
    BitMapHeader h;
    h.w = read_be16(in, &budget, id);
    h.h = read_be16(in, &budget, id);
    h.x = int16_t(read_be16(in, &budget, id));
    h.y = int16_t(read_be16(in, &budget, id));
    h.nPlanes = read_u8(in, &budget, id);
    h.masking = read_u8(in, &budget, id);
    h.compression = read_u8(in, &budget, id);
    h.flags = read_u8(in, &budget, id);
    h.transparentColor = read_be16(in, &budget, id);
    h.xAspect = read_u8(in, &budget, id);
    h.yAspect = read_u8(in, &budget, id);
    h.pageWidth = int16_t(read_be16(in, &budget, id));
    h.pageHeight = int16_t(read_be16(in, &budget, id));
    // A header cut off by the end of the file holds zeros, not a picture.
    if (in.eof)
        return std::nullopt;
    if (h.xAspect == 0 || h.yAspect == 0)
        h.xAspect = h.yAspect = 1;
    return h;
}

std::unique_ptr<LBMColorMap> read_color_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                              uint32_t size)
{
    if (size / 3 == 0)
    {
        report(in, "warning - empty %s colormap", id_text(id).c_str());
        skip_bytes(in, id, size);
        return cmap;
    }
    LBMColorMap& map = ensure_colormap(in, cmap);
    size_t n = entries_present(in, size, 3);
    charge(in, n * sizeof(RGBColor));
    map.colors.assign(n, RGBColor());
    int64_t budget = size;
    for (RGBColor& c : map.colors)
    {
        c.red = read_u8(in, &budget, id);
        c.green = read_u8(in, &budget, id);
        c.blue = read_u8(in, &budget, id);
    }
    map.colorCount = int32_t(n);
    finish_chunk(in, id, &budget);
    return cmap;
}

std::unique_ptr<LBMColorMap> read_cmyk_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                             uint32_t size)
{
    if (colors_exist(cmap.get()))
    {
        skip_bytes(in, id, size);
        return cmap;
    }
    if (size / 4 == 0)
    {
        report(in, "warning - empty %s colormap", id_text(id).c_str());
        skip_bytes(in, id, size);
        return cmap;
    }
    LBMColorMap& map = ensure_colormap(in, cmap);
    size_t n = entries_present(in, size, 4);
    charge(in, n * sizeof(RGBColor));
    map.colors.assign(n, RGBColor());
    int64_t budget = size;
    for (RGBColor& col : map.colors)
    {
        unsigned c = read_u8(in, &budget, id);
        unsigned m = read_u8(in, &budget, id);
        unsigned y = read_u8(in, &budget, id);
        unsigned k = read_u8(in, &budget, id);
        col.red = uint8_t(255 - (k + (255 - k) * c / 255));
        col.green = uint8_t(255 - (k + (255 - k) * m / 255));
        col.blue = uint8_t(255 - (k + (255 - k) * y / 255));
    }
    map.colorCount = int32_t(n);
    finish_chunk(in, id, &budget);
    return cmap;
}

std::unique_ptr<LBMColorMap> read_lut_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                            uint32_t size)
{
    if (size != 264)
    {
        skip_bytes(in, id, size);
        return cmap;
    }
    LBMColorMap& map = ensure_colormap(in, cmap);
    int64_t budget = size;
    uint32_t type = read_be32(in, &budget, id);
    read_be32(in, &budget, id);
    charge(in, sizeof(LookupTable));
    auto table = std::make_unique<LookupTable>();
    read_block(in, &budget, id, table->data(), table->size());
    switch (type)
    {
    case 0: map.grayTable = std::move(table); break;
    case 1: map.redTable = std::move(table); break;
    case 2: map.greenTable = std::move(table); break;
    case 3: map.blueTable = std::move(table); break;
    default: break;
    }
    return cmap;
}

void prepare_colormap(const BitMapHeader* header, LBMColorMap* cmap)
{
    if (header && (header->flags & bmhdFlagCmap8))
        return;
    if (!colors_exist(cmap))
        return;
    unsigned max = 0;
    bool shifted = true;
    for (const RGBColor& c : cmap->colors)
    {
        max = std::max({max, unsigned(c.red), unsigned(c.green), unsigned(c.blue)});
        if ((c.red | c.green | c.blue) & 0x0F)
            shifted = false;
    }
    if (max == 0)
        return;
    if (!shifted && max > 15)
        return;
    for (RGBColor& c : cmap->colors)
    {
        if (shifted)
        {
            c.red = uint8_t((c.red >> 4) * 17);
            c.green = uint8_t((c.green >> 4) * 17);
            c.blue = uint8_t((c.blue >> 4) * 17);
        }
        else
        {
            c.red = uint8_t(c.red * 17);
            c.green = uint8_t(c.green * 17);
            c.blue = uint8_t(c.blue * 17);
        }
    }
}

} // namespace lbm
