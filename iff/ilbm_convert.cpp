// Pixel conversion: turns a BODY into RGB pixels by one of six conversions
// (colour-mapped with Extra-Half-Brite, HAM, deep, direct colour, PBM,
// RGBN/RGB8).
#include <algorithm>
#include <vector>

#include "iff/ilbm_decoder.h"

namespace lbm {

namespace {

// The table rule: T[v] when the table exists and v < 256, else v.
inline unsigned apply_table(const std::unique_ptr<LookupTable>& table, unsigned v)
{
    // The bound matters because component rows hold 16-bit values while a table is indexed only
    // from 0 to 255.
    return table && v < 256 ? (*table)[v] : v;
}

// Rows lie one after another without padding, 3 bytes a pixel. The casts come before the
// multiplications, so the offset is computed in size_t and not in int.
inline uint8_t* row_pixels(Picture& pic, int y)
{
    return pic.pixels + size_t(y) * size_t(pic.width) * 3;
}

inline void put(uint8_t* px, RGBColor c)
{
    px[0] = c.red;
    px[1] = c.green;
    px[2] = c.blue;
}

// A chunky row with room for whole plane-row bytes (see planes_to_chunky).
std::vector<uint16_t> new_chunky_row(Source& in, const BitMapHeader& h)
{
    // Eight entries for each plane byte, so bits past the picture's width still land inside the
    // row: a plane row of 4 bytes gives 32 entries even when w is 20.
    size_t n = plane_row_bytes(h) * 8;
    charge(in, n * sizeof(uint16_t));
    return std::vector<uint16_t>(n, 0);
}

bool line_palettes(const LBMColorMap* cmap)
{
    return colors_exist(cmap) && cmap->changeKind != changeNone;
}

void indexed_to_rgb(LoadState& st, int64_t* budget, uint32_t camg);

// The top two bits of a pixel choose what happens and the low b bits are the operand: either a
// colour map index, or the new high bits of one component while the other two keep the values of
// the pixel to the left.
void ham_to_ppm(LoadState& st, int64_t* budget, uint32_t camg)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    const int b = int(h.nPlanes) - 2;
    // Outside 3 to 10 planes b would leave the range 1 to 8: at 0 the grey ramp would divide by
    // zero, above 8 the shifts by 8 - b would be negative. The HAM flag is cleared because
    // indexed_to_rgb would otherwise call straight back here.
    if (h.nPlanes < 3 || h.nPlanes > 10)
    {
        indexed_to_rgb(st, budget, camg & ~uint32_t(camgHam));
        return;
    }
    LBMColorMap* cmap = st.colormap.get();
    if (cmap)
    {
        // HAM colours are never passed through lookup tables.
        cmap->redTable.reset();
        cmap->greenTable.reset();
        cmap->blueTable.reset();
        cmap->grayTable.reset();
    }
    const unsigned maxval = (1u << b) - 1;
    // Without colours, lookup_color falls back to grayTable, so a ramp is built there that spreads
    // the b-bit operand over 0 to 255. With 6 planes b is 4 and maxval 15, and index 5 becomes 5 *
    // 255 / 15 = 85.
    if (!colors_exist(cmap))
    {
        if (!st.colormap)
        {
            charge(in, sizeof(LBMColorMap));
            st.colormap = std::make_unique<LBMColorMap>();
        }
        // Fetched again, since the colour map may have been created just above.
        cmap = st.colormap.get();
        charge(in, sizeof(LookupTable));
        cmap->grayTable = std::make_unique<LookupTable>();
        for (unsigned i = 0; i < 256; ++i)
            (*cmap->grayTable)[i] = uint8_t(i <= maxval ? i * 255 / maxval : i);
    }

    std::vector<uint16_t> chunky = new_chunky_row(in, h);
    const bool lp = line_palettes(cmap);
    if (lp)
        start_line_palettes(*cmap, camg);
    // Mask of the low bits a modified component keeps. With b = 4, k is 15: an old red of 0xAB and
    // an operand of 0xC give 0xCB. With b = 8, k is 0 and the whole component is replaced.
    const unsigned k = (1u << (8 - b)) - 1;
    for (int y = 0; y < h.h && !in.eof; ++y)
    {
        if (lp)
            update_line_palette(*cmap, y);
        // Planes and mask are taken from the same read position, so the planes of a row must be
        // read before its mask.
        planes_to_chunky(in, budget, chunky.data(), h.nPlanes, h, st.planeRow.data());
        decode_mask(h, in, budget, chunky.data(), st.planeRow.data());
        // The held colour starts again from black on each row; nothing carries over from the row
        // above.
        unsigned r = 0, g = 0, bl = 0;
        uint8_t* px = row_pixels(st.picture, y);
        for (int x = 0; x < h.w; ++x, px += 3)
        {
            unsigned v = chunky[size_t(x)];
            unsigned idx = v & maxval;
            switch ((v >> b) & 3)
            {
            case 0:
            {
                // The looked-up colour also becomes the held one, so an index outside the map
                // resets the following modifications to black.
                RGBColor c = lookup_color(in, idx, cmap);
                r = c.red;
                g = c.green;
                bl = c.blue;
                break;
            }
            case 1: bl = ((bl & k) | (idx << (8 - b))) & 0xFF; break;
            case 2: r = ((r & k) | (idx << (8 - b))) & 0xFF; break;
            default: g = ((g & k) | (idx << (8 - b))) & 0xFF; break;
            }
            px[0] = uint8_t(r);
            px[1] = uint8_t(g);
            px[2] = uint8_t(bl);
        }
    }
    finish_chunk(in, ID_BODY, budget);
}

// Each pixel value is an index that goes through lookup_color, or directly to the colour map when
// that gives the same result. HAM pictures are handed on before the colour map is touched.
void indexed_to_rgb(LoadState& st, int64_t* budget, uint32_t camg)
{
    if (camg & camgHam)
    {
        ham_to_ppm(st, budget, camg);
        return;
    }
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    LBMColorMap* cmap = st.colormap.get();
    const bool colors = colors_exist(cmap);
    if (colors && (camg & camgExtraHalfBrite))
        expand_half_brite(in, *cmap);

    std::vector<uint16_t> chunky = new_chunky_row(in, h);
    const bool lp = line_palettes(cmap);
    if (lp)
        start_line_palettes(*cmap, camg);
    // grayTable is not tested, because lookup_color ignores it when colours exist.
    const bool plain = colors && !cmap->redTable && !cmap->greenTable && !cmap->blueTable;
    for (int y = 0; y < h.h && !in.eof; ++y)
    {
        if (lp)
            update_line_palette(*cmap, y);
        planes_to_chunky(in, budget, chunky.data(), h.nPlanes, h, st.planeRow.data());
        decode_mask(h, in, budget, chunky.data(), st.planeRow.data());
        uint8_t* px = row_pixels(st.picture, y);
        if (plain)
        {
            // The common case, without tables: straight from the colour map.
            const RGBColor* map = cmap->colors.data();
            // Pointer and count are taken anew for each row, after update_line_palette has had the
            // map to change.
            const unsigned count = unsigned(cmap->colorCount);
            for (int x = 0; x < h.w; ++x, px += 3)
            {
                unsigned v = chunky[size_t(x)];
                // An index past the map still goes through lookup_color, which reports it and
                // returns black.
                put(px, v < count ? map[v] : lookup_color(in, v, cmap));
            }
        }
        else
        {
            for (int x = 0; x < h.w; ++x, px += 3)
                put(px, lookup_color(in, chunky[size_t(x)], cmap));
        }
    }
    // When the input ends early the row loop stops, and the rows not reached stay black as
    // create_picture left them.
    finish_chunk(in, ID_BODY, budget);
}

// Planes divisible by 3: red, green, blue of equal depth. 32 and 64 planes
// are red, green, blue and alpha of 8 or 16 planes, as deep-picture
// programs write them; alpha is read past. Components of 16 planes give
// their high byte.
void deep_to_rgb(LoadState& st, int64_t* budget)
{
    Source& in = st.in;
    BitMapHeader h = *st.header;
    // 24 and 48 planes give 3 channels of 8 or 16 planes; 32 and 64 are not divisible by 3 and
    // give 4 channels of 8 or 16.
    const int channels = h.nPlanes % 3 == 0 ? 3 : 4;
    const int p = h.nPlanes / channels;
    if (p > 16)
        report(in, "too many planes (max %d)", 48);
    const unsigned shift = p == 16 ? 8 : 0;
    // These two kinds of masking depend on a pixel's index, and there is none here: decode_mask
    // gets a null row below. A real mask plane stays enabled so that its rows are still consumed.
    // h is a copy, so the load's header keeps its value.
    if (h.masking == mskHasTransparentColor || h.masking == mskLasso)
        h.masking = mskNone;
    const LBMColorMap* cmap = st.colormap.get();
    std::vector<uint16_t> red = new_chunky_row(in, h), green = new_chunky_row(in, h), blue = new_chunky_row(in, h);
    std::vector<uint16_t> alpha;
    if (channels == 4)
        alpha = new_chunky_row(in, h);
    // A static empty pointer for the references below to bind to when there is no colour map; a
    // unique_ptr cannot be copied.
    static const std::unique_ptr<LookupTable> none;
    const auto& rt = cmap ? cmap->redTable : none;
    const auto& gt = cmap ? cmap->greenTable : none;
    const auto& bt = cmap ? cmap->blueTable : none;
    for (int y = 0; y < h.h && !in.eof; ++y)
    {
        // Each call takes the next p planes from the input, so the calls must keep the stored
        // order of red, green, blue and then alpha.
        planes_to_chunky(in, budget, red.data(), p, h, st.planeRow.data());
        planes_to_chunky(in, budget, green.data(), p, h, st.planeRow.data());
        planes_to_chunky(in, budget, blue.data(), p, h, st.planeRow.data());
        if (channels == 4)
            planes_to_chunky(in, budget, alpha.data(), p, h, st.planeRow.data());
        decode_mask(h, in, budget, nullptr, st.planeRow.data());
        uint8_t* px = row_pixels(st.picture, y);
        for (size_t x = 0; x < h.w; ++x, px += 3)
        {
            // The shift comes before the lookup, since the tables cover 8-bit values: 0xABCD is
            // looked up as 0xAB.
            px[0] = uint8_t(apply_table(rt, unsigned(red[x]) >> shift));
            px[1] = uint8_t(apply_table(gt, unsigned(green[x]) >> shift));
            px[2] = uint8_t(apply_table(bt, unsigned(blue[x]) >> shift));
        }
    }
    finish_chunk(in, ID_BODY, budget);
}

// Scale table of a direct-colour component of `planes` bits to 0..M. A
// component of 0 planes is always 0; values above the component's maximum
// (more than 8 planes) take the top entry, so no value leaves the table.
std::vector<uint8_t> direct_scale(unsigned m, unsigned M)
{
    std::vector<uint8_t> table(m + 1, 0);
    // A component without planes has only entry 0; returning here also avoids the division by zero
    // below.
    if (m == 0)
        return table;
    // Adding m / 2 rounds to the nearest value. With m = 15 and M = 31, entry 8 is (7 + 248) / 15
    // = 17 and entry 15 is (7 + 465) / 15 = 31, exactly M.
    for (unsigned i = 0; i <= m; ++i)
        table[i] = uint8_t((m / 2 + i * M) / m);
    return table;
}

// 5 planes give 31, 0 planes give 0, and 8 or more give 255.
unsigned component_max(unsigned planes)
{
    // Held in 8 bits, as the maximum values of the format are.
    return planes >= 8 ? 255 : (1u << planes) - 1;
}

// Red, green and blue each have their own number of planes, from DCOL, and are scaled to a common
// range through tables built once before the rows. st.dcol must be set, as convert_ilbm checks
// before calling.
void direct_to_rgb(LoadState& st, int64_t* budget)
{
    Source& in = st.in;
    BitMapHeader h = *st.header;
    const DcolPlanes d = *st.dcol;
    if (d.red > 16 || d.green > 16 || d.blue > 16)
        report(in, "too many planes (max %d per color component)", 16);
    if (int(h.nPlanes) != d.red + d.green + d.blue)
        report(in, "%s/%s plane number mismatch", id_text(ID_BMHD).c_str(), id_text(ID_DCOL).c_str());
    if (h.masking == mskHasTransparentColor || h.masking == mskLasso)
        h.masking = mskNone;
    LBMColorMap* cmap = st.colormap.get();
    if (cmap && (cmap->redTable || cmap->greenTable || cmap->blueTable))
    {
        report(in, "%s chunk not supported in direct color", id_text(ID_CLUT).c_str());
        cmap->redTable.reset();
        cmap->greenTable.reset();
        cmap->blueTable.reset();
    }
    const unsigned rm = component_max(d.red), gm = component_max(d.green), bm = component_max(d.blue);
    // The widest component sets the range: with 5, 6 and 5 planes M is 63, so a red of 31 and a
    // green of 63 both come out as 63.
    const unsigned M = std::max({rm, gm, bm});
    const std::vector<uint8_t> rs = direct_scale(rm, M), gs = direct_scale(gm, M), bs = direct_scale(bm, M);

    std::vector<uint16_t> red = new_chunky_row(in, h), green = new_chunky_row(in, h), blue = new_chunky_row(in, h);
    for (int y = 0; y < h.h && !in.eof; ++y)
    {
        planes_to_chunky(in, budget, red.data(), d.red, h, st.planeRow.data());
        planes_to_chunky(in, budget, green.data(), d.green, h, st.planeRow.data());
        planes_to_chunky(in, budget, blue.data(), d.blue, h, st.planeRow.data());
        decode_mask(h, in, budget, nullptr, st.planeRow.data());
        uint8_t* px = row_pixels(st.picture, y);
        for (size_t x = 0; x < h.w; ++x, px += 3)
        {
            // The tables end at the component's maximum, so larger values are clamped first: with
            // 10 planes rm is 255, and a value of 700 takes entry 255.
            px[0] = rs[std::min<unsigned>(red[x], rm)];
            px[1] = gs[std::min<unsigned>(green[x], gm)];
            px[2] = bs[std::min<unsigned>(blue[x], bm)];
        }
    }
    finish_chunk(in, ID_BODY, budget);
}

// Pixels are stored as one index byte each, so a row is unpacked and looked up directly, with no
// planes to gather.
void pbm_to_rgb(LoadState& st, int64_t* budget)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    if (h.nPlanes != 8)
        report(in, "invalid number of planes for IFF-PBM: %d (must be 8)", int(h.nPlanes));
    if (h.masking == mskHasMask)
        report(in, "maskplane not supported in IFF-PBM");
    LBMColorMap* cmap = st.colormap.get();
    const bool lp = line_palettes(cmap);
    if (lp)
        start_line_palettes(*cmap, st.camg);
    charge(in, h.w);
    // planeRow serves here as a row of pixel bytes, so it is sized by the width and not by
    // plane_row_bytes.
    st.planeRow.assign(h.w, 0);
    for (int y = 0; y < h.h && !in.eof; ++y)
    {
        if (lp)
            update_line_palette(*cmap, y);
        unpack_plane_row(in, budget, st.planeRow.data(), h.w, h.compression);
        uint8_t* px = row_pixels(st.picture, y);
        for (size_t x = 0; x < h.w; ++x, px += 3)
            put(px, lookup_color(in, st.planeRow[x], cmap));
    }
    finish_chunk(in, ID_BODY, budget);
}

// The body is a sequence of colours, each with a repeat count. A new one is read when the current
// run is used up, and the picture is filled from left to right and top to bottom.
void rgbn_to_ppm(LoadState& st, int64_t* budget)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    const uint32_t type = st.formType;
    const std::string typeText = id_text(type);
    if (h.compression != cmpRGBN)
        report(in, "invalid compression mode for %s: %d (must be 4)", typeText.c_str(), int(h.compression));
    if (type == ID_RGB8)
    {
        if (h.nPlanes != 25)
            report(in, "invalid number of planes for %s: %d (must be 25)", typeText.c_str(), int(h.nPlanes));
    }
    else if (type == ID_RGBN)
    {
        if (h.nPlanes != 13)
            report(in, "invalid number of planes for %s: %d (must be 13)", typeText.c_str(), int(h.nPlanes));
    }
    else
    {
        report(in, "rgbn_to_ppm(): invalid IFF ID %s - can't happen", typeText.c_str());
    }
    const LBMColorMap* cmap = st.colormap.get();
    static const std::unique_ptr<LookupTable> none;
    const auto& rt = cmap ? cmap->redTable : none;
    const auto& gt = cmap ? cmap->greenTable : none;
    const auto& bt = cmap ? cmap->blueTable : none;

    // Colour and count live outside both loops because a run may continue from one row into the
    // next.
    unsigned r = 0, g = 0, b = 0;
    int64_t count = 0; // below 0: a run that never ends
    for (int y = 0; y < h.h; ++y)
    {
        uint8_t* px = row_pixels(st.picture, y);
        for (int x = 0; x < h.w; ++x, px += 3)
        {
            // A loop and not a single test: a count that is still 0 after both longer forms paints
            // nothing, and the next colour is read.
            while (count == 0)
            {
                // Reads past the end give 0, so without this test the count would stay 0 and the
                // loop would never finish.
                if (in.eof)
                    goto done; // nothing more will come: the rest stays black
                if (type == ID_RGB8)
                {
                    r = read_u8(in, budget, ID_BODY);
                    g = read_u8(in, budget, ID_BODY);
                    b = read_u8(in, budget, ID_BODY);
                    // The top bit of the fourth byte is not part of the count.
                    count = read_u8(in, budget, ID_BODY) & 0x7F;
                }
                else
                {
                    // Four bits per component, one bit that is ignored, and three bits of count:
                    // 0xF3A5 gives red 15, green 3, blue 10 and a count of 5.
                    unsigned v = read_be16(in, budget, ID_BODY);
                    r = (v >> 12) & 15;
                    g = (v >> 8) & 15;
                    b = (v >> 4) & 15;
                    count = v & 7;
                }
                // Tables are applied once per run, so the pixel writes below use finished values.
                r = apply_table(rt, r);
                g = apply_table(gt, g);
                b = apply_table(bt, b);
                if (count == 0)
                {
                    // A count of 0 means that a longer one follows: first a byte, and if that is 0
                    // too, a 16-bit word.
                    count = read_u8(in, budget, ID_BODY);
                    // The word is taken as signed, so 0xFFFF becomes -1. A negative count is
                    // neither 0 nor counted down, and its colour fills the rest of the picture.
                    if (count == 0)
                        count = int16_t(read_be16(in, budget, ID_BODY));
                }
            }
            px[0] = uint8_t(r);
            px[1] = uint8_t(g);
            px[2] = uint8_t(b);
            if (count > 0)
                --count;
        }
    }
done:
    finish_chunk(in, ID_BODY, budget);
}

} // namespace

// With colours, the index selects an entry whose components each pass through their own table.
// Without colours, or without any map, the index itself becomes a grey, through grayTable if there
// is one.
RGBColor lookup_color(Source& in, uint32_t index, const LBMColorMap* cmap)
{
    if (colors_exist(cmap))
    {
        if (index >= uint32_t(cmap->colorCount))
        {
            // Such pixels stay black; nothing past the map is read.
            report(in, "color index out of range: %d (max %d)", int(index), int(cmap->colorCount));
            return RGBColor();
        }
        const RGBColor& c = cmap->colors[index];
        return {uint8_t(apply_table(cmap->redTable, c.red)), uint8_t(apply_table(cmap->greenTable, c.green)),
                uint8_t(apply_table(cmap->blueTable, c.blue))};
    }
    static const std::unique_ptr<LookupTable> none;
    // Without a table the index is cut to its low 8 bits.
    uint8_t g = uint8_t(apply_table(cmap ? cmap->grayTable : none, index));
    return {g, g, g};
}

// Appends a half-bright copy of the map, so that with 32 colours index 32 + i is colour i at half
// intensity: red 200 becomes 100. Every call doubles the map again, so it must run once per map.
void expand_half_brite(Source& in, LBMColorMap& cmap)
{
    const size_t n = cmap.colors.size();
    charge(in, n * sizeof(RGBColor));
    cmap.colors.resize(2 * n);
    for (size_t i = 0; i < n; ++i)
    {
        // The reference is taken after the resize, which may move the entries.
        const RGBColor& c = cmap.colors[i];
        cmap.colors[n + i] = {uint8_t(c.red >> 1), uint8_t(c.green >> 1), uint8_t(c.blue >> 1)};
    }
    // lookup_color checks indexes against colorCount, so the new half is reachable only once this
    // is updated.
    cmap.colorCount = int32_t(cmap.colors.size());
}

namespace {

// The bit-planar conversions, chosen by the planes, the colours, DCOL and
// CAMG.
void convert_ilbm(LoadState& st, int64_t* budget)
{
    Source& in = st.in;
    const BitMapHeader& h = *st.header;
    // One plane row of scratch space, sized here for the conversions below; they use st.planeRow
    // without allocating it.
    size_t rowBytes = plane_row_bytes(h);
    charge(in, rowBytes);
    st.planeRow.assign(rowBytes, 0);
    // DCOL decides first. Otherwise up to 8 planes are indexes, and so are 9 to 16 when there are
    // colours. Without colours 12 planes are deep, 4 per component, but 10 planes are grey
    // indexes. Above 16 planes the picture must be deep, with or without colours.
    const bool colors = colors_exist(st.colormap.get());
    if (st.dcol)
        direct_to_rgb(st, budget);
    else if (h.nPlanes > 8 && (h.nPlanes > 16 || !colors))
    {
        if (h.nPlanes % 3 == 0 || h.nPlanes == 32 || h.nPlanes == 64)
            deep_to_rgb(st, budget);
        else if (h.nPlanes > 16)
        {
            // The body is passed over and the picture stays black, but the load goes on.
            report(in, "don't know how to interpret %d-plane image", int(h.nPlanes));
            finish_chunk(in, ID_BODY, budget);
        }
        else
            indexed_to_rgb(st, budget, st.camg);
    }
    else
        indexed_to_rgb(st, budget, st.camg);
}

} // namespace

// The conversions reach header and source through st, so both are altered in place for the call.
// planes must stay alive and unchanged until it returns.
void convert_planes(LoadState& st, const std::vector<uint8_t>& planes)
{
    // The planes are read as an uncompressed BODY without mask rows, from
    // memory in place of the input; the input's place is restored after.
    Source& in = st.in;
    BitMapHeader& h = *st.header;
    const BitMapHeader header = h;
    // Only the position, data and end flags are put back from this copy. Memory charged during the
    // conversion stays counted in the source.
    const Source outer = in;
    auto restore = [&] {
        h = header;
        in.data = outer.data;
        in.size = outer.size;
        in.pos = outer.pos;
        in.eof = outer.eof;
        in.eofReported = outer.eofReported;
    };
    h.compression = cmpNone;
    // The planes hold no mask rows; with the mask left on, decode_mask would take the next row's
    // planes for one.
    if (h.masking == mskHasMask)
        h.masking = mskNone;
    in.data = planes.data();
    in.size = planes.size();
    in.pos = 0;
    // Gathering the planes may have reached the end of the input, and with eof still set the
    // conversion loops would not do a single row.
    in.eof = in.eofReported = false;
    int64_t budget = int64_t(planes.size());
    try
    {
        convert_ilbm(st, &budget);
    }
    catch (...)
    {
        // A charge beyond the memory limit throws from within the conversion; the source must not
        // be left pointing into planes, which the caller may release.
        restore();
        throw;
    }
    restore();
}

void convert_body(LoadState& st, int64_t* budget)
{
    Source& in = st.in;
    if (!st.header)
    {
        // Without a header there is no size to decode to: the load fails.
        report(in, "%s chunk without %s chunk", id_text(st.formType == ID_ACBM ? ID_ABIT : ID_BODY).c_str(),
               id_text(ID_BMHD).c_str());
        throw LoadAborted();
    }
    const BitMapHeader& h = *st.header;
    // Done before any conversion, as all of them take the colour map as they find it.
    prepare_colormap(&h, st.colormap.get());
    if (st.formType == ID_ILBM || st.formType == ID_ACBM)
    {
        // Whole planes first where the body is not stored row by row.
        if (st.formType == ID_ACBM || h.compression == cmpVertical)
        {
            std::vector<uint8_t> planes = new_planes(st);
            if (st.formType == ID_ACBM)
                read_abit_planes(st, budget, planes);
            else
                read_body_planes(st, budget, planes);
            // The chunk is finished on the real input with its own budget, before convert_planes
            // puts the planes in the input's place.
            finish_chunk(in, st.formType == ID_ACBM ? ID_ABIT : ID_BODY, budget);
            convert_planes(st, planes);
        }
        else
            convert_ilbm(st, budget);
    }
    else if (st.formType == ID_PBM)
        pbm_to_rgb(st, budget);
    else
        rgbn_to_ppm(st, budget);
}

} // namespace lbm
