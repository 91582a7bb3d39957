// The IFF picture decoder: bytes in, RGB pixels and messages out. It knows
// nothing of the toolkit, so the image handler, the tests, the fuzz target
// and the benchmark all drive exactly the same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace lbm {

// A chunk id as a number: the first character in the most significant byte.
constexpr uint32_t make_id(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

constexpr uint32_t ID_FORM = make_id('F', 'O', 'R', 'M');
constexpr uint32_t ID_ILBM = make_id('I', 'L', 'B', 'M');
constexpr uint32_t ID_PBM = make_id('P', 'B', 'M', ' ');
constexpr uint32_t ID_RGBN = make_id('R', 'G', 'B', 'N');
constexpr uint32_t ID_RGB8 = make_id('R', 'G', 'B', '8');
constexpr uint32_t ID_BMHD = make_id('B', 'M', 'H', 'D');
constexpr uint32_t ID_BODY = make_id('B', 'O', 'D', 'Y');
constexpr uint32_t ID_CAMG = make_id('C', 'A', 'M', 'G');
constexpr uint32_t ID_CLUT = make_id('C', 'L', 'U', 'T');
constexpr uint32_t ID_CMAP = make_id('C', 'M', 'A', 'P');
constexpr uint32_t ID_CMYK = make_id('C', 'M', 'Y', 'K');
constexpr uint32_t ID_CTBL = make_id('C', 'T', 'B', 'L');
constexpr uint32_t ID_DCOL = make_id('D', 'C', 'O', 'L');
constexpr uint32_t ID_DPI = make_id('D', 'P', 'I', ' ');
constexpr uint32_t ID_PCHG = make_id('P', 'C', 'H', 'G');
constexpr uint32_t ID_SHAM = make_id('S', 'H', 'A', 'M');
constexpr uint32_t ID_END = make_id('E', 'N', 'D', ' ');
// Contiguous bitplanes: FORM ACBM holds its planes in an ABIT chunk.
constexpr uint32_t ID_ACBM = make_id('A', 'C', 'B', 'M');
constexpr uint32_t ID_ABIT = make_id('A', 'B', 'I', 'T');
// One plane of the vertical word run-length code (compression 2).
constexpr uint32_t ID_VDAT = make_id('V', 'D', 'A', 'T');
// Chunky deep pictures: FORM DEEP (or TVPP) with DGBL, DPEL, DLOC, DBOD.
constexpr uint32_t ID_DEEP = make_id('D', 'E', 'E', 'P');
constexpr uint32_t ID_TVPP = make_id('T', 'V', 'P', 'P');
constexpr uint32_t ID_DGBL = make_id('D', 'G', 'B', 'L');
constexpr uint32_t ID_DPEL = make_id('D', 'P', 'E', 'L');
constexpr uint32_t ID_DLOC = make_id('D', 'L', 'O', 'C');
constexpr uint32_t ID_DBOD = make_id('D', 'B', 'O', 'D');
// Animations: FORM ANIM of FORM ILBMs, the later ones with ANHD and DLTA.
constexpr uint32_t ID_ANIM = make_id('A', 'N', 'I', 'M');
constexpr uint32_t ID_ANHD = make_id('A', 'N', 'H', 'D');
constexpr uint32_t ID_DLTA = make_id('D', 'L', 'T', 'A');
// Containers of FORMs; a LIST may give defaults in PROP chunks.
constexpr uint32_t ID_LIST = make_id('L', 'I', 'S', 'T');
constexpr uint32_t ID_CAT = make_id('C', 'A', 'T', ' ');
constexpr uint32_t ID_PROP = make_id('P', 'R', 'O', 'P');

// BMHD masking codes.
enum : uint8_t
{
    mskNone = 0,
    mskHasMask = 1,
    mskHasTransparentColor = 2,
    mskLasso = 3
};
// BMHD compression codes; RGBN and RGB8 bodies use their own code 4.
// Compression 2 is the vertical word run-length code of VDAT chunks.
enum : uint8_t
{
    cmpNone = 0,
    cmpByteRun1 = 1,
    cmpVertical = 2,
    cmpRGBN = 4
};
// CAMG mode bits the reader looks at.
enum : uint32_t
{
    camgLace = 0x0004,
    camgExtraHalfBrite = 0x0080,
    camgHam = 0x0800
};
// BMHD flags: the colour map already holds 8-bit values.
constexpr uint8_t bmhdFlagCmap8 = 0x80;

// The BMHD chunk, field for field.
struct BitMapHeader
{
    uint16_t w = 0;
    uint16_t h = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t nPlanes = 0;
    uint8_t masking = 0;
    uint8_t compression = 0;
    uint8_t flags = 0;
    uint16_t transparentColor = 0;
    uint8_t xAspect = 0;
    uint8_t yAspect = 0;
    int16_t pageWidth = 0;
    int16_t pageHeight = 0;
};

struct RGBColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// One colour register change of a line palette. reg -1: a slot that changes
// nothing; reg -2: the end of a list.
struct RegisterChange
{
    int32_t reg = -2;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

using LookupTable = std::array<uint8_t, 256>;
using ChangeList = std::vector<RegisterChange>; // empty: no list

// Everything the colour chunks gather for one load.
struct LBMColorMap
{
    std::vector<RGBColor> colors; // empty until a CMAP or CMYK chunk
    int32_t colorCount = 0;
    std::unique_ptr<LookupTable> redTable, greenTable, blueTable, grayTable;
    ChangeList initialChanges;
    std::vector<ChangeList> lineChanges;
    int32_t lineChangeRows = 0;
    int32_t changeKind = 0;  // 0 none, 1 SHAM, 2 CTBL, 3 PCHG
    int32_t changeFlags = 0; // bit 0: one change row serves two picture rows
};

enum : int32_t
{
    changeNone = 0,
    changeSham = 1,
    changeCtbl = 2,
    changePchg = 3
};

// The DCOL chunk: bits per component of a direct-colour picture.
struct DcolPlanes
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct Message
{
    enum Severity
    {
        Error,
        Warning,
        Note
    };
    Severity severity = Error;
    std::string text;
};

// An RGB picture in a malloc'd buffer, so that its storage can be handed to
// the toolkit image without a copy.
class Picture
{
public:
    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& other) noexcept { *this = std::move(other); }
    Picture& operator=(Picture&& other) noexcept
    {
        if (this != &other)
        {
            std::free(pixels);
            width = other.width;
            height = other.height;
            pixels = other.pixels;
            other.width = other.height = 0;
            other.pixels = nullptr;
        }
        return *this;
    }
    ~Picture() { std::free(pixels); }

    // Replaces the picture by a black one; false when memory runs out.
    bool create(int w, int h);
    void reset() { *this = Picture(); }

    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr; // width * height * 3 bytes, row by row

    // Gives up ownership of the pixels (to be released with free()).
    uint8_t* release()
    {
        uint8_t* p = pixels;
        pixels = nullptr;
        width = height = 0;
        return p;
    }
    const uint8_t* at(int x, int y) const { return pixels + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// The largest picture the reader creates, in pixels (2^26: 192 MiB of RGB).
constexpr uint64_t maxPicturePixels = uint64_t(1) << 26;

struct DecodeOptions
{
    // Headers of more pixels are refused ("picture too large").
    uint64_t maxPixels = maxPicturePixels;
    // Bytes the decoder may allocate in all; beyond it the load fails as if
    // memory had run out.
    size_t memoryLimit = SIZE_MAX;
    // Messages kept; a hostile file could otherwise repeat one per pixel.
    size_t maxMessages = 100;
    // The source ended on a read error rather than at its end.
    bool streamError = false;
    // The frame of an animation to build, 0 for the first; other files
    // have only frame 0.
    int frame = 0;
};

struct DecodeResult
{
    bool ok = false; // what LoadFile returns
    Picture picture;
    std::vector<Message> messages;
};

// Decodes the picture of an IFF file held in memory: a FORM ILBM, PBM,
// RGBN, RGB8, ACBM, DEEP or TVPP, frame `options.frame` of a FORM ANIM, or
// the first picture of a LIST or CAT.
DecodeResult decode_lbm(const uint8_t* data, size_t size, const DecodeOptions& options = {});

// The number of frames decode_lbm can build: the FORMs of an animation, 1
// for a single picture. Reads only chunk headers.
int count_lbm_frames(const uint8_t* data, size_t size);

// The four characters of a chunk id, each byte outside printable ASCII as
// \xNN.
std::string id_text(uint32_t id);

} // namespace lbm
