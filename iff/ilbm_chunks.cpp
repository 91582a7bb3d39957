// The FORM and its chunk walk, and the header and colour chunks.
#include <algorithm>
#include <new>
#include <utility>

#include "iff/ilbm_decoder.h"

namespace lbm {

void create_picture(LoadState& st, unsigned w, unsigned h)
{
    // Refused before anything is allocated: a 60-byte file must not make
    // us allocate gigabytes.
    if (uint64_t(w) * uint64_t(h) > st.in.maxPixels)
    {
        report(st.in, "picture too large: %d x %d", int(w), int(h));
        throw LoadAborted();
    }
    st.picture.reset();
    charge(st.in, size_t(w) * h * 3);
    if (!st.picture.create(int(w), int(h)))
        throw std::bad_alloc();
}

namespace {

bool known_form_type(uint32_t type)
{
    return type == ID_ILBM || type == ID_PBM || type == ID_RGBN || type == ID_RGB8 || type == ID_ACBM;
}

bool picture_form_type(uint32_t type)
{
    return known_form_type(type) || type == ID_DEEP || type == ID_TVPP || type == ID_ANIM;
}

// Limits reading to the end of a chunk that holds others (a FORM in a LIST)
// for as long as it lives.
struct Window
{
    Window(Source& source, uint64_t end) : in(source), outerSize(source.size)
    {
        if (end < in.size)
            in.size = size_t(end);
    }
    ~Window() { in.size = outerSize; }
    Source& in;
    size_t outerSize;
};

// The end of the data of a chunk whose data starts at `start`, within the
// input.
uint64_t data_end(const Source& in, size_t start, uint32_t size)
{
    return std::min<uint64_t>(uint64_t(start) + size, in.size);
}

// Moves past a chunk's data and pad byte.
void skip_to_next(Source& in, size_t start, uint32_t size)
{
    const uint64_t next = uint64_t(start) + size + (size & 1);
    if (next > in.size)
    {
        in.pos = in.size;
        in.eof = true;
    }
    else
        in.pos = size_t(next);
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
    create_picture(st, st.header->w, st.header->h);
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
            // Bitplanes are held whole for compression 2, ACBM and
            // animations, so their count sizes memory: refused before
            // anything is allocated. (PBM, RGBN and RGB8 have no planes.)
            if (st.header && st.header->nPlanes > maxBitplanes && st.formType != ID_PBM && st.formType != ID_RGBN &&
                st.formType != ID_RGB8)
            {
                report(in, "too many planes: %d (max %d)", int(st.header->nPlanes), maxBitplanes);
                throw LoadAborted();
            }
            if (st.header)
                create_picture(st);
            break;
        case ID_BODY:
        case ID_ABIT:
            // A PROP has no body, and an ACBM has its planes in ABIT only.
            if (st.inProp || (id == ID_ABIT) != (st.formType == ID_ACBM))
                skip_bytes(in, id, size);
            else if (st.header && st.header->nPlanes == 0)
                skip_bytes(in, id, size);
            else if (st.planesOut)
            {
                if (!st.header)
                {
                    report(in, "%s chunk without %s chunk", id_text(id).c_str(), id_text(ID_BMHD).c_str());
                    throw LoadAborted();
                }
                *st.planesOut = new_planes(st);
                read_body_planes(st, &budget, *st.planesOut);
                finish_chunk(in, id, &budget);
                st.bodyDone = true;
            }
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
        case ID_CLUT: st.colormap = read_lut_chunk(std::move(st.colormap), in, id, size); break;
        case ID_CMAP: st.colormap = read_color_chunk(std::move(st.colormap), in, id, size); break;
        case ID_CMYK: st.colormap = read_cmyk_chunk(std::move(st.colormap), in, id, size); break;
        case ID_CTBL:
        case ID_SHAM: st.colormap = read_line_palettes(std::move(st.colormap), in, id, size); break;
        case ID_DCOL:
        {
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
        case ID_PCHG: st.colormap = read_palette_changes(std::move(st.colormap), in, id, size); break;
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

} // namespace

void walk_chunks(LoadState& st)
{
    Source& in = st.in;
    // The count is 64-bit, so FORM and chunk sizes near 2^32 cannot wrap it;
    // and the walk stops with the input, whatever the FORM size claims.
    st.walked = 4;
    st.endSeen = false;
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

namespace {

// The defaults a LIST gives its FORMs: the data of a PROP after its type.
struct Prop
{
    uint32_t type;
    size_t begin;
    uint64_t end;
};

void walk_prop(LoadState& st, const Prop& prop)
{
    Source& in = st.in;
    const size_t pos = in.pos;
    const bool eof = in.eof, eofReported = in.eofReported;
    {
        Window window(in, prop.end);
        in.pos = prop.begin;
        st.inProp = true;
        st.formSize = uint32_t(prop.end - prop.begin + 4);
        walk_chunks(st);
        st.inProp = false;
    }
    // A PROP cut short by its size ends only the PROP.
    in.pos = pos;
    in.eof = eof;
    in.eofReported = eofReported;
}

// LISTs and CATs searched for a picture, one inside another.
constexpr int maxNesting = 9;

// The FORM whose type has just been read, with the frame wanted of an
// animation; false when it gave no picture. When only frames are counted,
// the count is all it gives.
bool decode_typed_form(LoadState& st, int frame)
{
    if (st.frameCount)
    {
        *st.frameCount = st.formType == ID_ANIM ? count_anim_frames(st) : 1;
        return true;
    }
    if (st.formType == ID_ANIM)
        return decode_anim(st, frame);
    if (st.formType == ID_DEEP || st.formType == ID_TVPP)
        return decode_deep(st);
    if (!known_form_type(st.formType))
        report(st.in, "input is not an ILBM, RGBN, RGB8 or PBM type FORM IFF file");
    return decode_form(st);
}

// The chunks of a LIST or CAT after its size, up to `end`: the first
// picture FORM in it, or in a LIST or CAT inside it, is decoded. Nothing
// when it holds none. `props` holds the PROPs of the LISTs around it; its
// own are added for its contents and taken off again when it ends.
std::optional<bool> decode_container(LoadState& st, uint32_t kind, uint64_t end, int depth, std::vector<Prop>& props,
                                     int frame)
{
    Source& in = st.in;
    Window window(in, end);
    const size_t outerProps = props.size();
    read_be32(in, nullptr, kind); // the type of the contents: only a hint
    while (!in.eof && uint64_t(in.pos) + 8 <= in.size)
    {
        const uint32_t id = read_be32(in, nullptr, kind);
        const uint32_t size = read_be32(in, nullptr, id);
        if (in.eof)
            break;
        const size_t start = in.pos;
        const uint64_t chunkEnd = data_end(in, start, size);
        if (size >= 4 && id == ID_PROP && kind == ID_LIST)
        {
            const uint32_t type = read_be32(in, nullptr, id);
            props.push_back({type, in.pos, chunkEnd});
        }
        else if (size >= 4 && id == ID_FORM)
        {
            Window inner(in, chunkEnd);
            const uint32_t type = read_be32(in, nullptr, id);
            if (picture_form_type(type))
            {
                st.formType = type;
                if (!st.frameCount)
                    for (const Prop& prop : props)
                        if (prop.type == type)
                            walk_prop(st, prop);
                st.formSize = size;
                return decode_typed_form(st, frame);
            }
        }
        else if (size >= 4 && (id == ID_LIST || id == ID_CAT) && depth < maxNesting)
        {
            std::optional<bool> found = decode_container(st, id, chunkEnd, depth + 1, props, frame);
            if (found)
                return found;
        }
        skip_to_next(in, start, size);
    }
    props.erase(props.begin() + long(outerProps), props.end());
    return std::nullopt;
}

// The picture of a whole file: a FORM, or the first picture in a LIST or
// CAT.
bool decode_file(LoadState& st, int frame)
{
    Source& in = st.in;
    const uint32_t id = read_be32(in, nullptr, ID_FORM);
    if (id == ID_LIST || id == ID_CAT)
    {
        const uint32_t containerSize = read_be32(in, nullptr, id);
        std::vector<Prop> props;
        std::optional<bool> found = decode_container(st, id, data_end(in, in.pos, containerSize), 1, props, frame);
        if (!found)
            report(in, "no picture found in %s", id_text(id).c_str());
        return found.value_or(false);
    }
    if (id != ID_FORM)
        report(in, "input is not a FORM type IFF file");
    st.formSize = read_be32(in, nullptr, ID_FORM);
    st.formType = read_be32(in, nullptr, ID_FORM);
    return decode_typed_form(st, frame);
}

Source new_source(const uint8_t* data, size_t size, const DecodeOptions& options, std::vector<Message>* messages)
{
    Source in;
    in.data = data;
    in.size = data ? size : 0;
    in.streamError = options.streamError;
    in.maxPixels = options.maxPixels;
    in.memoryLimit = options.memoryLimit;
    in.maxMessages = options.maxMessages;
    in.messages = messages;
    return in;
}

} // namespace

bool decode_form(LoadState& st)
{
    Source& in = st.in;
    walk_chunks(st);
    if (st.header && st.header->nPlanes == 0)
    {
        if (colors_exist(st.colormap.get()))
            prepare_colormap(&*st.header, st.colormap.get());
        else
            report(in, "no colormap");
        return true;
    }
    if (!st.bodyDone)
    {
        report(in, "no %s or %s chunk found", id_text(st.formType == ID_ACBM ? ID_ABIT : ID_BODY).c_str(),
               id_text(ID_CMAP).c_str());
        return false;
    }
    return true;
}

DecodeResult decode_lbm(const uint8_t* data, size_t size, const DecodeOptions& options)
{
    DecodeResult result;
    Source in = new_source(data, size, options, &result.messages);
    LoadState st(in);
    try
    {
        if (!decode_file(st, options.frame))
            return result;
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

int count_lbm_frames(const uint8_t* data, size_t size)
{
    // The same search as decode_lbm's, so every frame counted is found
    // there; only the animation's chunk headers are read.
    Source in = new_source(data, size, DecodeOptions(), nullptr);
    LoadState st(in);
    int frames = 1;
    st.frameCount = &frames;
    try
    {
        decode_file(st, 0);
    }
    catch (const LoadAborted&)
    {
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
    return std::max(frames, 1);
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

std::unique_ptr<LBMColorMap> read_color_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id, uint32_t size)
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

std::unique_ptr<LBMColorMap> read_cmyk_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id, uint32_t size)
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

std::unique_ptr<LBMColorMap> read_lut_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id, uint32_t size)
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
