// Internals of the IFF decoder shared by its source files: the byte source
// with its bounded read helpers, the per-load state, and the chunk readers
// and conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "iff/ilbm_reader.h"

namespace lbm {

// The most bitplanes an ILBM or ACBM may have: red, green, blue and alpha
// of 16 bits each.
constexpr int maxBitplanes = 64;

// Thrown to end a load that cannot go on (a refused header, a BODY without
// header); the messages are already in the sink.
struct LoadAborted
{
};

// The input bytes, the read position and the message sink of one load.
struct Source
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool eof = false; // a read came back short: nothing more will come
    bool eofReported = false;
    bool streamError = false;
    uint64_t maxPixels = maxPicturePixels;
    size_t memoryLimit = SIZE_MAX;
    size_t memoryUsed = 0;
    size_t maxMessages = 100;
    std::vector<Message>* messages = nullptr;

    size_t left() const { return size - pos; }
};

// Printf-style error to the sink (dropped once the sink is full).
void report(Source& in, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Counts bytes about to be allocated against the load's memory limit;
// throws std::bad_alloc beyond it.
void charge(Source& in, size_t bytes);

// Bounded read helpers. budget: the current chunk's bytes not yet read, or
// null; id: the chunk named in messages. After a short read the missing
// bytes read as 0.
uint8_t read_u8(Source& in, int64_t* budget, uint32_t id);
uint16_t read_be16(Source& in, int64_t* budget, uint32_t id);
uint32_t read_be32(Source& in, int64_t* budget, uint32_t id);
void read_block(Source& in, int64_t* budget, uint32_t id, uint8_t* dest, size_t n);
// Reads n bytes into a new vector; never allocates more than the source
// still holds (the rest of a short read is not stored).
std::vector<uint8_t> read_bytes(Source& in, int64_t* budget, uint32_t id, uint64_t n);
void skip_bytes(Source& in, uint32_t id, uint64_t n);
void finish_chunk(Source& in, uint32_t id, int64_t* budget);

// Everything one load gathers, released when the load returns.
struct LoadState
{
    explicit LoadState(Source& source) : in(source) {}
    Source& in;
    uint32_t formType = 0;
    uint32_t formSize = 0;
    uint64_t walked = 0;
    std::optional<BitMapHeader> header;
    std::unique_ptr<LBMColorMap> colormap;
    std::optional<DcolPlanes> dcol;
    uint32_t camg = 0;
    bool bodyDone = false;
    bool endSeen = false;
    // Walking a LIST's PROP: its chunks give defaults and it has no body.
    bool inProp = false;
    // Set while the first frame of an animation is read: its BODY is kept
    // here as bitplanes (see new_planes) instead of being converted, so
    // that the deltas of later frames can change it.
    std::vector<uint8_t>* planesOut = nullptr;
    // Set when frames are only counted: the picture found is not decoded,
    // its number of frames goes here.
    int* frameCount = nullptr;
    std::vector<uint8_t> planeRow;
    Picture picture;
};

inline bool colors_exist(const LBMColorMap* cmap)
{
    return cmap && !cmap->colors.empty();
}

// The picture of the load, w by h and black; refused beyond the pixel limit.
void create_picture(LoadState& st, unsigned w, unsigned h);
// Walks the chunks of a FORM (or PROP) whose type has been read, for as
// many bytes as st.formSize gives.
void walk_chunks(LoadState& st);

// Header and colour chunks.
std::optional<BitMapHeader> read_header_chunk(Source& in, uint32_t id, uint32_t size);
std::unique_ptr<LBMColorMap> read_color_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                              uint32_t size);
std::unique_ptr<LBMColorMap> read_cmyk_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id, uint32_t size);
std::unique_ptr<LBMColorMap> read_lut_chunk(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id, uint32_t size);
void prepare_colormap(const BitMapHeader* header, LBMColorMap* cmap);

// Body decoding.
void unpack_plane_row(Source& in, int64_t* budget, uint8_t* buffer, size_t n, uint8_t compression);
void planes_to_chunky(Source& in, int64_t* budget, uint16_t* chunkyrow, int planes, const BitMapHeader& header,
                      uint8_t* planeRow);
void decode_mask(const BitMapHeader& header, Source& in, int64_t* budget, uint16_t* chunkyrow, uint8_t* planeRow);

// Whole bitplanes, laid out as an uncompressed BODY without mask rows: row
// y of plane p at (y * nPlanes + p) * R, R the plane row length. Bodies
// that are not stored row by row (VDAT, ABIT) and animation frames are
// gathered so and then converted like any ILBM BODY.
size_t plane_row_bytes(const BitMapHeader& h);
std::vector<uint8_t> new_planes(LoadState& st);
// Reads an ILBM BODY of any compression (0, 1 or 2) into planes.
void read_body_planes(LoadState& st, int64_t* budget, std::vector<uint8_t>& planes);
// Reads an ACBM's ABIT (each plane whole, one after the other) into planes.
void read_abit_planes(LoadState& st, int64_t* budget, std::vector<uint8_t>& planes);

// Pixel conversion.
void convert_body(LoadState& st, int64_t* budget);
// Converts planes gathered by the functions above as an ILBM BODY.
void convert_planes(LoadState& st, const std::vector<uint8_t>& planes);
// Decodes the picture of the chunks of one FORM: ILBM, PBM, RGBN, RGB8 or
// ACBM (the chunk walk and what follows it); formSize counts from the type.
bool decode_form(LoadState& st);
// ByteRun1 as DEEP bodies have it: every count is a number of units (a
// pixel of all its elements), a replicate packet repeats one whole unit,
// and a run may go on from one row into the next.
struct ByteRunStream
{
    explicit ByteRunStream(size_t unitBytes) : unit(unitBytes), value(unitBytes) {}
    // Fills n units (n * unit bytes) of out.
    void fill(Source& in, int64_t* budget, uint32_t id, uint8_t* out, size_t n);

private:
    size_t unit;
    int mode = 0;     // 0 between packets, 1 literal, 2 replicate
    size_t left = 0;  // units of the packet still to come
    std::vector<uint8_t> value; // the unit a replicate packet repeats
};

// FORM DEEP and TVPP: the chunks after the FORM type.
bool decode_deep(LoadState& st);
// FORM ANIM: frame `frame` from the FORMs after the FORM type.
bool decode_anim(LoadState& st, int frame);
// The frames of a FORM ANIM decode_anim can reach, from the FORMs after the
// FORM type; only chunk headers are read.
int count_anim_frames(LoadState& st);
RGBColor lookup_color(Source& in, uint32_t index, const LBMColorMap* cmap);
void expand_half_brite(Source& in, LBMColorMap& cmap);

// Line palette changes.
std::unique_ptr<LBMColorMap> read_line_palettes(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                                uint32_t size);
std::unique_ptr<LBMColorMap> read_palette_changes(std::unique_ptr<LBMColorMap> cmap, Source& in, uint32_t id,
                                                  uint32_t size);
// Expands Huffman-coded PCHG change data; nothing (after a report) for an
// unknown compression. Never reads past the data or leaves the tree, and
// stops early when the tree leads outside itself.
std::optional<std::vector<uint8_t>> huffman_expand(Source& in, uint16_t compression, const std::vector<uint8_t>& tree,
                                                   const std::vector<uint8_t>& compressed, uint32_t originalSize);
void start_line_palettes(LBMColorMap& cmap, uint32_t camg);
void update_line_palette(LBMColorMap& cmap, int y);

} // namespace lbm
