// The IFF pictures beside plain ILBM that other programs write: ACBM, the
// vertical word run-length code (compression 2), DEEP and TVPP, 32 to 64
// planes, ANIM frames, and pictures inside LIST and CAT. Every fixture is
// built here field by field; the expected pixels come from the values the
// fixture was built from, never from the reader.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include "picture_files/lbm_handler.h"
#include "reader_test_support.h"
#include "test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::Data;
using iff::form;
using iff::group;

namespace {

const Bytes blackWhite = cmap({{0, 0, 0}, {255, 255, 255}});
const std::vector<Px> fourColors = {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};

// Pixels of a w x h picture from a function of x and y.
std::vector<Px> picture_of(unsigned w, unsigned h, const std::function<Px(unsigned, unsigned)>& f)
{
    std::vector<Px> out;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            out.push_back(f(x, y));
    return out;
}

// A 10 x 3 picture of two planes (width not a multiple of 16): values 0-3.
unsigned two_plane_value(unsigned x, unsigned y)
{
    return (x + 2 * y) % 4;
}

TEST(ReaderVariants, ContiguousBitplanes)
{
    const auto expected = picture_of(10, 3, [](unsigned x, unsigned y) { return fourColors[two_plane_value(x, y)]; });
    // The same picture with the colours of value 1 and 2 halved by
    // Extra-Half-Brite: 2 colours in the map, values 2 and 3 the halves.
    const std::vector<Px> ehbMap = {{0, 0, 0}, {200, 100, 50}};
    const Bytes acbm = form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(fourColors),
                                     chunk("ABIT", iff::contiguous_planes(10, 3, 2, [](unsigned x, unsigned y) {
                                               return two_plane_value(x, y);
                                           }))});
    // Where the ABIT's data starts: after everything else and its header.
    const size_t abitData = form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(fourColors), chunk("ABIT", Bytes())}).size();
    const Px ehbColors[4] = {{0, 0, 0}, {200, 100, 50}, {0, 0, 0}, {100, 50, 25}};
    const Case cases[] = {
        {"ACBM: ABIT holds plane 0 whole, then plane 1",
         form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(fourColors),
                       chunk("ABIT", iff::contiguous_planes(10, 3, 2, [](unsigned x, unsigned y) {
                                 return two_plane_value(x, y);
                             }))}),
         true, 10, 3, expected, {}},
        {"ACBM with Extra-Half-Brite from CAMG, as ILBM",
         form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(ehbMap), camg(0x80),
                       chunk("ABIT", iff::contiguous_planes(10, 3, 2, [](unsigned x, unsigned y) {
                                 return two_plane_value(x, y);
                             }))}),
         true, 10, 3, picture_of(10, 3, [&](unsigned x, unsigned y) { return ehbColors[two_plane_value(x, y)]; }),
         {}},
        {"ACBM with the mask code 1: ABIT has no mask plane",
         form("ACBM", {iff::bmhd(hdr(10, 3, 2, 0, 1)), cmap(fourColors),
                       chunk("ABIT", iff::contiguous_planes(10, 3, 2, [](unsigned x, unsigned y) {
                                 return two_plane_value(x, y);
                             }))}),
         true, 10, 3, expected, {}},
        {"ACBM: a BODY is not its body",
         form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(fourColors), chunk("BODY", Bytes(12, 0))}), false, 0, 0, {},
         {"no ABIT or CMAP chunk found"}},
        {"ACBM cut inside plane 1: plane 0 whole, plane 1 as far as it came",
         Bytes(acbm.begin(), acbm.begin() + long(abitData + 6 + 2)),
         true, 10, 3,
         // 6 bytes of plane 0 and the first 2 (row 0) of plane 1 came.
         picture_of(10, 3,
                    [](unsigned x, unsigned y) { return fourColors[two_plane_value(x, y) & (y == 0 ? 3 : 1)]; }),
         {"premature EOF in ABIT chunk"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

// One plane in the vertical word code, 20 x 3 (two columns of words of 3
// rows each). The plane's six words, down column 0 and then column 1:
//   A B B | B C D
const uint16_t wA = 0xF00F, wB = 0x0FF0, wC = 0xAAAA, wD = 0x5555;
const uint16_t planeWords[3][2] = {{wA, wB}, {wB, wC}, {wB, wD}}; // [row][column]

Bytes vdat_plane0()
{
    return chunk("VDAT", Data()
                             .be16(6)     // command bytes and this count: 2 + 4
                             .u8(0xFF)    // -1: one word copied (A)
                             .u8(0x03)    // 3: one word repeated 3 times, on into column 1 (B)
                             .u8(0x00)    // 0: a count word, then that many words copied
                             .u8(0x01)    // 1: a count word, then one word repeated
                             .be16(wA)    // for -1
                             .be16(wB)    // for 3
                             .be16(1)     // count for 0
                             .be16(wC)    //   the word copied
                             .be16(1)     // count for 1
                             .be16(wD));  //   the word repeated
}

// Plane 1: one command, a run of six 0x8000 words over both columns.
Bytes vdat_plane1()
{
    return chunk("VDAT", Data().be16(3).u8(6).be16(0x8000));
}

unsigned vertical_value(unsigned x, unsigned y)
{
    const unsigned plane0 = (planeWords[y][x / 16] >> (15 - x % 16)) & 1;
    const unsigned plane1 = x % 16 == 0 ? 1 : 0;
    return plane0 | plane1 << 1;
}

TEST(ReaderVariants, VerticalWordRunLength)
{
    const auto expected =
        picture_of(20, 3, [](unsigned x, unsigned y) { return fourColors[vertical_value(x, y)]; });
    Bytes body;
    for (const Bytes& b : {vdat_plane0(), vdat_plane1()})
        body.insert(body.end(), b.begin(), b.end());
    const Case cases[] = {
        {"ILBM compression 2: a VDAT per plane in the BODY",
         form("ILBM", {iff::bmhd(hdr(20, 3, 2, 2)), cmap(fourColors), chunk("BODY", body)}), true, 20, 3, expected,
         {}},
        {"ACBM compression 2: the same VDATs in the ABIT",
         form("ACBM", {iff::bmhd(hdr(20, 3, 2, 2)), cmap(fourColors), chunk("ABIT", body)}), true, 20, 3, expected,
         {}},
        {"a run longer than the plane: reported, the plane is full",
         form("ILBM", {iff::bmhd(hdr(20, 3, 1, 2)), blackWhite,
                       chunk("BODY", chunk("VDAT", Data().be16(3).u8(9).be16(0xFFFF)))}),
         true, 20, 3, picture_of(20, 3, [](unsigned, unsigned) { return Px{255, 255, 255}; }),
         {"error doing VDAT decompression"}},
        {"data words run out: reported, the rest of the plane stays 0",
         form("ILBM", {iff::bmhd(hdr(20, 3, 1, 2)), blackWhite,
                       chunk("BODY", chunk("VDAT", Data().be16(3).u8(0xFA).be16(0xFFFF).be16(0xFFFF)))}),
         true, 20, 3, picture_of(20, 3, [](unsigned x, unsigned y) { return x < 16 && y < 2 ? Px{255, 255, 255} : Px{0, 0, 0}; }),
         {"insufficient data in VDAT chunk"}},
        {"something else where a VDAT belongs",
         form("ILBM", {iff::bmhd(hdr(20, 3, 1, 2)), blackWhite, chunk("BODY", chunk("JUNK", Bytes(4, 0xFF)))}), true,
         20, 3, picture_of(20, 3, [](unsigned, unsigned) { return Px{0, 0, 0}; }), {"VDAT chunk expected in BODY chunk"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderVariants, DeepIlbmWithAlphaAndSixteenBitChannels)
{
    // Built with red in the lowest planes, then green, blue and alpha; a
    // 16-bit channel keeps its high byte.
    struct Pixel
    {
        uint16_t r, g, b, a;
    };
    const Pixel px[3] = {{0x1234, 0xABCD, 0x00FF, 0xFFFF}, {0xFF00, 0x0100, 0x8080, 0}, {0x0001, 0x7F7F, 0xFE01, 0x1234}};
    auto eight = [&](unsigned x, unsigned) {
        const Pixel& p = px[x];
        return uint64_t(p.r & 0xFF) | uint64_t(p.g & 0xFF) << 8 | uint64_t(p.b & 0xFF) << 16 | uint64_t(p.a & 0xFF) << 24;
    };
    auto sixteen = [&](unsigned x, unsigned) {
        const Pixel& p = px[x];
        return uint64_t(p.r) | uint64_t(p.g) << 16 | uint64_t(p.b) << 32 | uint64_t(p.a) << 48;
    };
    const Bytes body32 = iff::planar_body(3, 1, 32, eight, false); // 2 bytes a plane
    const std::vector<Px> low = {{0x34, 0xCD, 0xFF}, {0x00, 0x00, 0x80}, {0x01, 0x7F, 0x01}};
    const std::vector<Px> high = {{0x12, 0xAB, 0x00}, {0xFF, 0x01, 0x80}, {0x00, 0x7F, 0xFE}};
    const Case cases[] = {
        {"32 planes without DCOL: red, green, blue and alpha of 8; alpha dropped",
         form("ILBM", {iff::bmhd(hdr(3, 1, 32, 1)), chunk("BODY", iff::planar_body(3, 1, 32, eight, true))}), true, 3, 1,
         low, {}},
        {"32 planes with a colour map all the same",
         form("ILBM", {iff::bmhd(hdr(3, 1, 32)), blackWhite, chunk("BODY", iff::planar_body(3, 1, 32, eight, false))}),
         true, 3, 1, low, {}},
        {"48 planes: three channels of 16, high bytes",
         form("ILBM", {iff::bmhd(hdr(3, 1, 48, 1)), chunk("BODY", iff::planar_body(3, 1, 48, sixteen, true))}), true, 3,
         1, high, {}},
        {"64 planes: four channels of 16, high bytes, alpha dropped",
         form("ILBM", {iff::bmhd(hdr(3, 1, 64)), chunk("BODY", iff::planar_body(3, 1, 64, sixteen, false))}), true, 3,
         1, high, {}},
        {"32 planes cut after 4 blue planes: the row is what came",
         form("ILBM", {iff::bmhd(hdr(3, 1, 32)), chunk("BODY", Bytes(body32.begin(), body32.begin() + 40), 64)}),
         true, 3, 1, {{0x34, 0xCD, 0x0F}, {0x00, 0x00, 0x00}, {0x01, 0x7F, 0x01}}, {"premature EOF in BODY chunk"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

// DEEP chunks, field by field.
Bytes dgbl(unsigned w, unsigned h, unsigned compression)
{
    return chunk("DGBL", Data()
                             .be16(w)           // DisplayWidth
                             .be16(h)           // DisplayHeight
                             .be16(compression) // 0 none, 1 run-length, ...
                             .u8(1)             // xAspect
                             .u8(1));           // yAspect
}

Bytes dpel(std::initializer_list<std::pair<unsigned, unsigned>> elements)
{
    Data d;
    d.be32(uint32_t(elements.size())); // nElements
    for (auto e : elements)
        d.be16(e.first).be16(e.second); // cType (1 red, 2 green, 3 blue, 4 alpha), cBitDepth
    return chunk("DPEL", d);
}

Bytes dloc(unsigned w, unsigned h)
{
    return chunk("DLOC", Data().be16(w).be16(h).be16(0).be16(0)); // w, h, x, y
}

TEST(ReaderVariants, DeepPictures)
{
    const auto rgba = dpel({{1, 8}, {2, 8}, {3, 8}, {4, 8}});
    // 3 x 2, RGBA of 8 bits, rows not padded.
    const Bytes raw = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<Px> rawPixels = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}, {5, 6, 7}, {9, 10, 11}};
    // 2 x 2 RGB run-length, every count a number of pixels: three pixels
    // of (9, 8, 7) (row 0 and the first pixel of row 1: the run crosses
    // the row), then one literal pixel (1, 2, 3).
    const Bytes runs = {257 - 3, 9, 8, 7, 0, 1, 2, 3};
    const std::vector<Px> runPixels = {{9, 8, 7}, {9, 8, 7}, {9, 8, 7}, {1, 2, 3}};
    // 4 x 2 RGBA of 8 bits as paint programs write it: each row packed on
    // its own, a replicate packet one whole pixel, a literal count whole
    // pixels. Row 0: three pixels (1, 2, 3, 255), then (4, 5, 6, 0). Row 1:
    // the literals (7, 8, 9, 10) and (11, 12, 13, 14), then two (15, 16,
    // 17, 18). Read by bytes, the same DBOD gives other colours and ends
    // before the last row.
    const Bytes paintRuns = {257 - 3, 1, 2, 3, 255, 0, 4, 5, 6, 0,
                             1, 7, 8, 9, 10, 11, 12, 13, 14, 257 - 2, 15, 16, 17, 18};
    const std::vector<Px> paintPixels = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3},    {4, 5, 6},
                                         {7, 8, 9}, {11, 12, 13}, {15, 16, 17}, {15, 16, 17}};
    // The same picture packed by the test's own packer, 16-bit elements.
    Bytes wideRows;
    for (const Px& p : paintPixels)
        for (int v : {p.r, p.g, p.b, 0})
            wideRows.insert(wideRows.end(), {uint8_t(v), uint8_t(v ^ 0x5A)});
    Bytes wideRuns;
    for (size_t row = 0; row < 2; ++row)
    {
        const Bytes packed =
            iff::byterun1(Bytes(wideRows.begin() + long(row * 32), wideRows.begin() + long(row * 32 + 32)), 8);
        wideRuns.insert(wideRuns.end(), packed.begin(), packed.end());
    }
    const Case cases[] = {
        {"DEEP uncompressed RGBA: alpha dropped",
         form("DEEP", {dgbl(3, 2, 0), rgba, dloc(3, 2), chunk("DBOD", raw)}), true, 3, 2, rawPixels, {}},
        {"TVPP is the same form",
         form("TVPP", {dgbl(3, 2, 0), rgba, dloc(3, 2), chunk("DBOD", raw)}), true, 3, 2, rawPixels, {}},
        {"without DLOC the size is DGBL's",
         form("DEEP", {dgbl(3, 2, 0), rgba, chunk("DBOD", raw)}), true, 3, 2, rawPixels, {}},
        {"a second DBOD is not read",
         form("DEEP", {dgbl(3, 2, 0), rgba, chunk("DBOD", raw), chunk("DBOD", Bytes(24, 0xEE))}), true, 3, 2,
         rawPixels, {}},
        {"run-length with a run across the rows",
         form("DEEP", {dgbl(2, 2, 1), dpel({{1, 8}, {2, 8}, {3, 8}}), chunk("DBOD", runs)}), true, 2, 2, runPixels,
         {}},
        {"run-length of RGBA pixels, a paint program's rows",
         form("DEEP", {dgbl(4, 2, 1), rgba, dloc(4, 2), chunk("DBOD", paintRuns)}), true, 4, 2, paintPixels, {}},
        {"TVPP run-length: the same whole pixels",
         form("TVPP", {dgbl(4, 2, 1), rgba, dloc(4, 2), chunk("DBOD", paintRuns)}), true, 4, 2, paintPixels, {}},
        {"run-length of 16-bit RGBA pixels: eight bytes a count",
         form("DEEP", {dgbl(4, 2, 1), dpel({{1, 16}, {2, 16}, {3, 16}, {4, 16}}), chunk("DBOD", wideRuns)}), true, 4,
         2, paintPixels, {}},
        {"run-length cut inside a replicate pixel: what came, then black",
         form("DEEP", {dgbl(4, 2, 1), rgba, chunk("DBOD", Bytes(paintRuns.begin(), paintRuns.begin() + 22), 24)}), true,
         4, 2, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {11, 12, 13}, {15, 16, 0}, {15, 16, 0}},
         {"premature EOF in DBOD chunk"}},
        {"elements in another order, 16 bits each: high bytes",
         form("DEEP", {dgbl(1, 1, 0), dpel({{3, 16}, {4, 16}, {1, 16}, {2, 16}}),
                       chunk("DBOD", {0xB1, 0xB2, 0xA1, 0xA2, 0x71, 0x72, 0x61, 0x62})}),
         true, 1, 1, {{0x71, 0x61, 0xB1}}, {}},
        {"DBOD cut short: what came, then black",
         form("DEEP", {dgbl(3, 2, 0), rgba, chunk("DBOD", Bytes(raw.begin(), raw.begin() + 16), 24)}), true, 3, 2,
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
         {"premature EOF in DBOD chunk"}},
        {"JPEG compression: refused",
         form("DEEP", {dgbl(3, 2, 4), rgba, chunk("DBOD", raw)}), false, 0, 0, {},
         {"unsupported DEEP compression 4 (JPEG)"}},
        {"TVDC compression: refused",
         form("TVPP", {dgbl(3, 2, 5), rgba, chunk("DBOD", raw)}), false, 0, 0, {},
         {"unsupported TVPP compression 5 (TVDC delta)"}},
        {"no colour elements: refused",
         form("DEEP", {dgbl(1, 1, 0), dpel({{4, 8}}), chunk("DBOD", {1})}), false, 0, 0, {},
         {"no red, green and blue elements in DPEL chunk"}},
        {"elements of 12 bits: refused",
         form("DEEP", {dgbl(1, 1, 0), dpel({{1, 12}, {2, 12}, {3, 12}}), chunk("DBOD", Bytes(5, 0))}), false, 0, 0,
         {}, {"unsupported 12-bit element in DPEL chunk"}},
        {"DBOD before DPEL",
         form("DEEP", {dgbl(1, 1, 0), chunk("DBOD", {1, 2, 3}), rgba}), false, 0, 0, {},
         {"DBOD chunk without DPEL chunk"}},
        {"DPEL that claims more elements than it holds",
         form("DEEP", {dgbl(1, 1, 0), chunk("DPEL", Data().be32(40).be16(1).be16(8)), chunk("DBOD", {1, 2, 3})}),
         false, 0, 0, {}, {"invalid DPEL chunk: 40 elements"}},
        {"no DBOD",
         form("DEEP", {dgbl(1, 1, 0), rgba}), false, 0, 0, {}, {"no DBOD chunk found"}},
        {"a size beyond the limit",
         form("DEEP", {dgbl(60000, 60000, 0), rgba, chunk("DBOD", raw)}), false, 0, 0, {},
         {"picture too large: 60000 x 60000"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

// An animation of 10 x 3 pixels, 1 plane (rows of 2 bytes). Frame 0 has
// rows 0x0F, 0xF0, 0x3C in byte column 0 and 0xC0 in column 1.
const Bytes frame0Rows = {0x0F, 0xC0, 0xF0, 0xC0, 0x3C, 0xC0};

Bytes anhd(unsigned operation, unsigned interleave = 0, uint32_t bits = 0)
{
    return iff::anhd(operation, interleave, bits, 10, 3);
}

// A method 5 DLTA for plane 0: its columns' operations.
Bytes dlta(const Bytes& columns)
{
    return iff::dlta({columns});
}

Bytes first_frame()
{
    return form("ILBM", {iff::bmhd(hdr(10, 3, 1)), blackWhite, chunk("BODY", frame0Rows)});
}

// Pixels of a frame given as its bytes, row by row, two per row.
std::vector<Px> frame_pixels(const Bytes& rows)
{
    return picture_of(10, 3, [&](unsigned x, unsigned y) {
        return (rows[y * 2 + x / 8] >> (7 - x % 8)) & 1 ? Px{255, 255, 255} : Px{0, 0, 0};
    });
}

Bytes animation()
{
    return form("ANIM", {
        first_frame(),
        // Frame 1: column 0 skips a row, then copies 0xFF into row 1.
        form("ILBM", {anhd(5), dlta({2, 0x01, 0x81, 0xFF, /* column 1 */ 0})}),
        // Frame 2 changes frame 0 (two back): column 0 is a run of three
        // 0x80; column 1 copies 0x40 into row 2.
        form("ILBM", {anhd(5), dlta({1, 0x00, 3, 0x80, /* column 1 */ 2, 0x02, 0x81, 0x40})}),
        // Frame 3: a whole BODY.
        form("ILBM", {anhd(0), chunk("BODY", {0xAA, 0x40, 0x55, 0x80, 0xFF, 0xC0})}),
        // Frame 4: method 7, not read.
        form("ILBM", {anhd(7), chunk("DLTA", Bytes(64, 0))}),
    });
}

TEST(ReaderVariants, AnimationFrames)
{
    const Bytes anim = animation();
    EXPECT_EQ(lbm::count_lbm_frames(anim.data(), anim.size()), 5);
    struct
    {
        int frame;
        Bytes rows;
        std::vector<std::string> messages;
    } frames[] = {
        {0, frame0Rows, {}},
        {1, {0x0F, 0xC0, 0xFF, 0xC0, 0x3C, 0xC0}, {}},
        {2, {0x80, 0xC0, 0x80, 0xC0, 0x80, 0x40}, {}},
        {3, {0xAA, 0x40, 0x55, 0x80, 0xFF, 0xC0}, {}},
    };
    for (const auto& f : frames)
    {
        lbm::DecodeOptions options;
        options.frame = f.frame;
        check_case({"frame", anim, true, 10, 3, frame_pixels(f.rows), f.messages}, options);
    }
    lbm::DecodeOptions fifth;
    fifth.frame = 4;
    check_case({"method 7 refused", anim, false, 0, 0, {},
                {"unsupported ANIM delta method 7 in frame 5 (methods 0 and 5 are read)"}},
               fifth);

    const Bytes two = form("ANIM", {first_frame(), form("ILBM", {anhd(5, 1, 2), dlta({1, 0x81, 0xFF, 0})})});
    lbm::DecodeOptions second;
    second.frame = 1;
    check_case({"XOR mode (ANHD bits 2)", two, true, 10, 3, frame_pixels({0xF0, 0xC0, 0xF0, 0xC0, 0x3C, 0xC0}), {}},
               second);
    lbm::DecodeOptions third;
    third.frame = 2;
    check_case({"a frame past the end", two, false, 0, 0, {}, {"frame 3 not in the animation (it has 2)"}}, third);

    const Bytes overrun = form("ANIM", {first_frame(), form("ILBM", {anhd(5), dlta({1, 0x00, 5, 0xFF, 0})})});
    check_case({"a run past the last row", overrun, true, 10, 3, frame_pixels({0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0}),
                {"error doing DLTA decompression"}},
               second);
    const Bytes shortDelta = form("ANIM", {first_frame(), form("ILBM", {anhd(5), dlta({2, 0x01, 0x83, 0xFF})})});
    check_case({"a delta that ends early", shortDelta, true, 10, 3,
                frame_pixels({0x0F, 0xC0, 0xFF, 0xC0, 0x3C, 0xC0}), {"insufficient data in DLTA chunk"}},
               second);
}

TEST(ReaderVariants, ListsAndCatalogues)
{
    const Bytes body = chunk("BODY", {0x80, 0x00});
    const std::vector<Px> whiteBlack = bw("10");
    const Case cases[] = {
        {"LIST: PROP ILBM gives the header and colours",
         group("LIST", "ILBM", {group("PROP", "ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite}), form("ILBM", {body})}),
         true, 2, 1, whiteBlack, {}},
        {"LIST: the FORM's own chunks come after the defaults",
         group("LIST", "ILBM", {group("PROP", "ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite}),
                                form("ILBM", {cmap({{100, 2, 3}, {4, 5, 200}}), body})}),
         true, 2, 1, {{4, 5, 200}, {100, 2, 3}}, {}},
        {"LIST: a PROP of another type is not used",
         group("LIST", "    ", {group("PROP", "PBM ", {iff::bmhd(hdr(2, 1, 1)), blackWhite}), form("ILBM", {body})}),
         false, 0, 0, {}, {"BODY chunk without BMHD chunk"}},
        {"CAT: a sound first, then the picture",
         group("CAT ", "    ", {form("8SVX", {chunk("VHDR", Bytes(20, 0))}),
                                 form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, body}),
                                 form("ILBM", {iff::bmhd(hdr(5, 5, 1)), blackWhite, body})}),
         true, 2, 1, whiteBlack, {}},
        {"CAT holding a LIST with its PROP",
         group("CAT ", "ILBM", {group("LIST", "ILBM", {group("PROP", "ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite}),
                                                       form("ILBM", {body})})}),
         true, 2, 1, whiteBlack, {}},
        {"CAT of a DEEP picture",
         group("CAT ", "DEEP", {form("DEEP", {dgbl(1, 1, 0), dpel({{1, 8}, {2, 8}, {3, 8}}), chunk("DBOD", {7, 8, 9})})}),
         true, 1, 1, {{7, 8, 9}}, {}},
        {"CAT without a picture",
         group("CAT ", "    ", {form("8SVX", {chunk("VHDR", Bytes(20, 0))})}), false, 0, 0, {},
         {"no picture found in CAT "}},
    };
    for (const Case& c : cases)
        check_case(c);
}

// Every file above, cut at every length: never a read outside the input,
// and a file cut before its picture is complete is always reported.
TEST(ReaderVariants, CutAtEveryByte)
{
    const auto abit = iff::contiguous_planes(10, 3, 2, [](unsigned x, unsigned y) { return two_plane_value(x, y); });
    Bytes vbody;
    for (const Bytes& b : {vdat_plane0(), vdat_plane1()})
        vbody.insert(vbody.end(), b.begin(), b.end());
    const Bytes files[] = {
        form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(fourColors), chunk("ABIT", abit)}),
        form("ILBM", {iff::bmhd(hdr(20, 3, 2, 2)), cmap(fourColors), chunk("BODY", vbody)}),
        form("DEEP", {dgbl(2, 2, 1), dpel({{1, 8}, {2, 8}, {3, 8}}), dloc(2, 2), chunk("DBOD", {257 - 3, 9, 8, 7, 0, 1, 2, 3})}),
        animation(),
        group("LIST", "ILBM", {group("PROP", "ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite}),
                               form("ILBM", {chunk("BODY", {0x80, 0x00})})}),
    };
    for (const Bytes& file : files)
        for (int frame : {0, 1, 3})
        {
            lbm::DecodeOptions options;
            options.frame = frame;
            const lbm::DecodeResult whole = lbm::decode_lbm(file.data(), file.size(), options);
            for (size_t n = 0; n < file.size(); ++n)
            {
                // A copy of exactly n bytes, so a read past it is caught by
                // the sanitizers.
                const Bytes cut(file.begin(), file.begin() + long(n));
                const lbm::DecodeResult r = lbm::decode_lbm(cut.data(), cut.size(), options);
                const bool same = r.ok && whole.ok && pixels_of(r.picture) == pixels_of(whole.picture);
                EXPECT_TRUE(same || !r.messages.empty()) << std::string(file.begin() + 8, file.begin() + 12)
                                                         << " cut at " << n << ", frame " << frame;
            }
        }
}

// The frames through the toolkit: the image count and LoadFile's index.
TEST(ReaderVariants, FramesThroughTheToolkit)
{
    const Bytes anim = animation();
    wxImageHandler* h = wxImage::FindHandler(wxBITMAP_TYPE_IFF);
    ASSERT_NE(h, nullptr);
    {
        wxMemoryInputStream in(anim.data(), anim.size());
        EXPECT_EQ(wxImage::GetImageCount(in, wxBITMAP_TYPE_IFF), 5);
        EXPECT_EQ(in.TellI(), 0);
    }
    const Bytes single = first_frame();
    wxMemoryInputStream one(single.data(), single.size());
    EXPECT_EQ(wxImage::GetImageCount(one, wxBITMAP_TYPE_IFF), 1);

    pictorn_test::LogCapture log;
    for (int index : {-1, 0, 2})
    {
        wxMemoryInputStream in(anim.data(), anim.size());
        wxImage image;
        ASSERT_TRUE(image.LoadFile(in, wxBITMAP_TYPE_IFF, index)) << index;
        // Pixel 0 of row 0: black in frame 0, white in frame 2.
        EXPECT_EQ(image.GetRed(0, 0), index == 2 ? 255 : 0) << index;
    }
    EXPECT_TRUE(log.errors.empty());
    wxMemoryInputStream in(anim.data(), anim.size());
    wxImage image;
    EXPECT_FALSE(image.LoadFile(in, wxBITMAP_TYPE_IFF, 4));
    EXPECT_EQ(log.errors.front(), "unsupported ANIM delta method 7 in frame 5 (methods 0 and 5 are read)");
}

// ffmpeg's reading of the same files, where it reads the variant. (Its
// run-length DEEP reading differs from ByteRun1, and it shows the first
// frame of these animations for every frame, so neither is compared.)
TEST(ReaderVariants, SecondOpinionFromFfmpeg)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not on PATH";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pictorn_variants_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto abit = iff::contiguous_planes(10, 3, 2, [](unsigned x, unsigned y) { return two_plane_value(x, y); });
    Bytes vbody;
    for (const Bytes& b : {vdat_plane0(), vdat_plane1()})
        vbody.insert(vbody.end(), b.begin(), b.end());
    struct
    {
        const char* name;
        Bytes file;
    } samples[] = {
        {"acbm", form("ACBM", {iff::bmhd(hdr(10, 3, 2)), cmap(fourColors), chunk("ABIT", abit)})},
        {"deep", form("DEEP", {dgbl(3, 2, 0), dpel({{1, 8}, {2, 8}, {3, 8}, {4, 8}}), dloc(3, 2),
                               chunk("DBOD", {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255, 5, 6,
                                              7, 255, 9, 10, 11, 255})})},
        {"ilbm-32", form("ILBM", {iff::bmhd(hdr(3, 1, 32, 1)), chunk("BODY", iff::planar_body(3, 1, 32, [](unsigned x, unsigned) {
                                      return uint64_t(0x80FF4020) + x * 0x01010101;
                                  }, true))})},
        {"ilbm-vdat", form("ILBM", {iff::bmhd(hdr(20, 3, 2, 2)), cmap(fourColors), chunk("BODY", vbody)})},
        {"anim", animation()},
    };
    for (const auto& s : samples)
    {
        const std::filesystem::path path = dir / (std::string(s.name) + ".iff");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.file.data()), long(s.file.size()));
        const std::string command = "ffmpeg -nostdin -v error -i '" + path.string() +
                                    "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        Bytes decoded;
        uint8_t buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            decoded.insert(decoded.end(), buffer, buffer + got);
        EXPECT_EQ(pclose(pipe), 0) << s.name;
        const lbm::DecodeResult r = lbm::decode_lbm(s.file.data(), s.file.size());
        ASSERT_TRUE(r.ok) << s.name;
        const Bytes ours(r.picture.pixels, r.picture.pixels + size_t(r.picture.width) * r.picture.height * 3);
        EXPECT_TRUE(decoded == ours) << s.name << ": ffmpeg gave " << decoded.size() << " bytes";
    }
    if (!std::getenv("KEEP_FFMPEG_SAMPLES"))
        std::filesystem::remove_all(dir);
}

} // namespace
