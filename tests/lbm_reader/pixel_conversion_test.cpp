// The six conversions and the body decoding, each on a small file with its
// pixels written out.
#include "reader_test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::Data;
using iff::form;
using iff::planar_body;

namespace {

const Bytes blackWhite = cmap({{0, 0, 0}, {255, 255, 255}});

// 32 colours whose green and blue have low bits set, so the colour map is
// taken as 8-bit: colour i = (8i, 100, 255 - 8i).
std::vector<Px> ramp32()
{
    std::vector<Px> c;
    for (int i = 0; i < 32; ++i)
        c.push_back({8 * i, 100, 255 - 8 * i});
    return c;
}

TEST(ReaderConvert, ColourMappedAndGray)
{
    const Case cases[] = {
        {"1 plane, black and white",
         form("ILBM", {iff::bmhd(hdr(3, 2, 1)), blackWhite,
                       chunk("BODY", {0xA0, 0x00,     // row 0: pixels 1 0 1, then the word's pad bits
                                      0x40, 0x00})}), // row 1: 0 1 0
         true, 3, 2, bw("101010"), {}},
        {"1 plane without CMAP: the value is the gray level",
         form("ILBM", {iff::bmhd(hdr(3, 2, 1)), chunk("BODY", {0xA0, 0x00, 0x40, 0x00})}), true, 3, 2,
         {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}}, {}},
        {"8 planes ByteRun1 without CMAP, gray through a CLUT of type 0",
         form("ILBM", {iff::bmhd(hdr(2, 1, 8, 1)),
                       // CLUT: type 0 (gray), reserved, table[i] = 255 - i
                       chunk("CLUT", Data().be32(0).be32(0).bytes([] {
                           Bytes t;
                           for (int i = 255; i >= 0; --i)
                               t.push_back(uint8_t(i));
                           return t;
                       }())),
                       // Pixels 0x12 and 0xFE; one plane row (2 bytes) per plane 0..7.
                       chunk("BODY", {0xFF, 0x00,       // plane 0: replicate 00 twice
                                      0x80, 0x01, 0xC0, 0x00, // plane 1: no-op, then literal C0 00
                                      0x01, 0x40, 0x00, // plane 2: literal 40 00
                                      0x01, 0x40, 0x00, // plane 3
                                      0x01, 0xC0, 0x00, // plane 4
                                      0x01, 0x40, 0x00, // plane 5
                                      0x01, 0x40, 0x00, // plane 6
                                      0x01, 0x40, 0x00})}), // plane 7
         true, 2, 1, {{0xED, 0xED, 0xED}, {0x01, 0x01, 0x01}}, {}},
        {"Extra-Half-Brite: value 40 is colour 8 halved",
         form("ILBM", {iff::bmhd(hdr(2, 1, 6)), cmap(ramp32()), camg(0x80),
                       chunk("BODY", planar_body(2, 1, 6, [](unsigned x, unsigned) { return x ? 40 : 8; }, false))}),
         true, 2, 1, {{64, 100, 191}, {32, 50, 95}}, {}},
        {"without the Extra-Half-Brite bit value 40 is out of range and black",
         form("ILBM", {iff::bmhd(hdr(2, 1, 6)), cmap(ramp32()),
                       chunk("BODY", planar_body(2, 1, 6, [](unsigned x, unsigned) { return x ? 40 : 8; }, false))}),
         true, 2, 1, {{64, 100, 191}, {0, 0, 0}}, {"color index out of range: 40 (max 32)"}},
        {"12 planes with a CMAP: colour-mapped",
         form("ILBM", {iff::bmhd(hdr(1, 1, 12)), cmap({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}),
                       chunk("BODY", planar_body(1, 1, 12, [](unsigned, unsigned) { return 2; }, false))}),
         true, 1, 1, {{70, 80, 90}}, {}},
        {"a CLUT red table applies to colour-mapped pixels",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite,
                       chunk("CLUT", Data().be32(1).be32(0).bytes(Bytes(256, 0x42))),
                       chunk("BODY", {0x40, 0x00})}),
         true, 2, 1, {{0x42, 0, 0}, {0x42, 255, 255}}, {}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderConvert, Ham)
{
    // 16 colours, all black but colour 1 = (0x37, 0x10, 0x20).
    std::vector<Px> sixteen(16, Px{0, 0, 0});
    sixteen[1] = {0x37, 0x10, 0x20};
    // 64 colours (i, 2i, 3i).
    std::vector<Px> sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour.push_back({i, 2 * i, 3 * i});
    const unsigned ham6[2][4] = {{0x01, 0x2A, 0x15, 0x3F}, {0x21, 0x00, 0x31, 0x01}};

    const Case cases[] = {
        {"HAM6: set, modify red, blue, green; every row starts black",
         form("ILBM", {iff::bmhd(hdr(4, 2, 6, 1)), cmap(sixteen), camg(0x800),
                       chunk("BODY", planar_body(4, 2, 6, [&](unsigned x, unsigned y) { return ham6[y][x]; }, true))}),
         true, 4, 2,
         {{0x37, 0x10, 0x20}, {0xA7, 0x10, 0x20}, {0xA7, 0x10, 0x50}, {0xA7, 0xF0, 0x50},
          {0x10, 0, 0}, {0, 0, 0}, {0, 0x10, 0}, {0x37, 0x10, 0x20}},
         {}},
        {"HAM6 without colour chunks: the base colours are grays 17 apart",
         form("ILBM", {iff::bmhd(hdr(2, 1, 6)), camg(0x800),
                       chunk("BODY", planar_body(2, 1, 6, [](unsigned x, unsigned) { return x ? 0x2F : 0x05; }, false))}),
         true, 2, 1, {{85, 85, 85}, {0xF5, 85, 85}}, {}},
        {"HAM8 modifies the top 6 bits",
         form("ILBM", {iff::bmhd(hdr(2, 1, 8)), cmap(sixtyFour), camg(0x800),
                       chunk("BODY", planar_body(2, 1, 8, [](unsigned x, unsigned) { return x ? 0xBF : 0x02; }, false))}),
         true, 2, 1, {{2, 4, 6}, {0xFE, 4, 6}}, {}},
        {"HAM with 12 planes is colour-mapped",
         form("ILBM", {iff::bmhd(hdr(1, 1, 12)), cmap({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {40, 50, 60}}), camg(0x800),
                       chunk("BODY", planar_body(1, 1, 12, [](unsigned, unsigned) { return 3; }, false))}),
         true, 1, 1, {{40, 50, 60}}, {}},
        {"HAM ignores lookup tables",
         form("ILBM", {iff::bmhd(hdr(1, 1, 6)), cmap(sixteen), camg(0x800),
                       chunk("CLUT", Data().be32(1).be32(0).bytes(Bytes(256, 0))),
                       chunk("BODY", planar_body(1, 1, 6, [](unsigned, unsigned) { return 1; }, false))}),
         true, 1, 1, {{0x37, 0x10, 0x20}}, {}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderConvert, DeepAndDirect)
{
    auto rgb = [](uint64_t r, uint64_t g, uint64_t b, unsigned bits) { return r | g << bits | b << (2 * bits); };
    auto dcol = [](unsigned r, unsigned g, unsigned b) { return chunk("DCOL", {uint8_t(r), uint8_t(g), uint8_t(b), 0}); };
    // 5:6:5 values: red in bits 0-4, green 5-10, blue 11-15.
    auto v565 = [](unsigned r, unsigned g, unsigned b) { return r | g << 5 | b << 11; };
    const unsigned px565[3] = {v565(31, 0, 0), v565(16, 63, 31), v565(0, 5, 1)};

    const Case cases[] = {
        {"24 planes ByteRun1: 8 bits per component",
         form("ILBM", {iff::bmhd(hdr(2, 1, 24, 1)),
                       chunk("BODY", planar_body(2, 1, 24, [&](unsigned x, unsigned) {
                           return x ? rgb(0xFF, 0x00, 0x80, 8) : rgb(0x12, 0x34, 0x56, 8);
                       }, true))}),
         true, 2, 1, {{0x12, 0x34, 0x56}, {0xFF, 0x00, 0x80}}, {}},
        {"12 planes without CMAP: deep, 0 to 15",
         form("ILBM", {iff::bmhd(hdr(1, 1, 12)),
                       chunk("BODY", planar_body(1, 1, 12, [&](unsigned, unsigned) { return rgb(10, 5, 15, 4); }, false))}),
         true, 1, 1, {{10, 5, 15}}, {}},
        {"35 planes: not understood, picture black, later chunks skipped",
         form("ILBM", {iff::bmhd(hdr(1, 1, 35)), chunk("BODY", Bytes(70, 0xFF)), chunk("CAMG", Bytes(6, 0))}), true, 1,
         1, {{0, 0, 0}}, {"don't know how to interpret 35-plane image"}},
        {"DCOL 5:6:5: red and blue scaled to 0..63, green unchanged",
         form("ILBM", {iff::bmhd(hdr(3, 1, 16)), dcol(5, 6, 5),
                       chunk("BODY", planar_body(3, 1, 16, [&](unsigned x, unsigned) { return px565[x]; }, false))}),
         true, 3, 1, {{63, 0, 0}, {33, 63, 63}, {0, 5, 2}}, {}},
        {"DCOL counts that do not add up to nPlanes are used all the same",
         form("ILBM", {iff::bmhd(hdr(3, 1, 15)), dcol(5, 6, 5),
                       chunk("BODY", planar_body(3, 1, 16, [&](unsigned x, unsigned) { return px565[x]; }, false))}),
         true, 3, 1, {{63, 0, 0}, {33, 63, 63}, {0, 5, 2}}, {"BMHD/DCOL plane number mismatch"}},
        {"DCOL with a CLUT colour table: reported, tables dropped",
         form("ILBM", {iff::bmhd(hdr(1, 1, 16)), dcol(5, 6, 5), chunk("CLUT", Data().be32(2).be32(0).bytes(Bytes(256, 0))),
                       chunk("BODY", planar_body(1, 1, 16, [&](unsigned, unsigned) { return px565[1]; }, false))}),
         true, 1, 1, {{33, 63, 63}}, {"CLUT chunk not supported in direct color"}},
        {"DCOL 12:0:4: the wide component is clamped, the empty one is 0",
         form("ILBM", {iff::bmhd(hdr(2, 1, 16)), dcol(12, 0, 4),
                       chunk("BODY", planar_body(2, 1, 16, [](unsigned x, unsigned) {
                           return x ? (0xFFFu | 0xFu << 12) : (0x012u | 0x1u << 12);
                       }, false))}),
         true, 2, 1, {{18, 0, 17}, {255, 0, 255}}, {}},
        {"DCOL 20:0:0: too many planes, bits above 16 lost",
         form("ILBM", {iff::bmhd(hdr(1, 1, 20)), dcol(20, 0, 0),
                       chunk("BODY", planar_body(1, 1, 20, [](unsigned, unsigned) { return 0xF0080; }, false))}),
         true, 1, 1, {{128, 0, 0}}, {"too many planes (max 16 per color component)"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderConvert, PbmRgbnRgb8)
{
    const std::vector<Px> three = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    const Case cases[] = {
        {"PBM, width 3, uncompressed: rows of exactly 3 bytes",
         form("PBM ", {iff::bmhd(hdr(3, 2, 8)), cmap(three), chunk("BODY", {0, 1, 2, 2, 1, 0})}), true, 3, 2,
         {three[0], three[1], three[2], three[2], three[1], three[0]}, {}},
        {"PBM ByteRun1 with the wrong plane count and a mask: decoded as bytes, no mask rows",
         form("PBM ", {iff::bmhd(hdr(3, 1, 7, 1, 1)), cmap(three), chunk("BODY", {0xFE, 2})}), true, 3, 1,
         {three[2], three[2], three[2]},
         {"invalid number of planes for IFF-PBM: 7 (must be 8)", "maskplane not supported in IFF-PBM"}},
        {"RGBN: F0F1, a count in the next byte, a 16-bit count, a run that never ends",
         form("RGBN", {iff::bmhd(hdr(5, 2, 13, 4)),
                       chunk("BODY", {0xF0, 0xF1,             // (15, 0, 15), count 1
                                      0x12, 0x30, 0x03,       // (1, 2, 3), count 0: next byte 3
                                      0x45, 0x60, 0x00, 0x00, 0x02, // (4, 5, 6), count 0, byte 0: 16-bit 2
                                      0x78, 0x90, 0x00, 0x00, 0x00, // (7, 8, 9): 16-bit count 0, dropped
                                      0xAB, 0xC0, 0x00, 0x80, 0x00})}), // (10, 11, 12): count 0x8000
         true, 5, 2,
         {{15, 0, 15}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {4, 5, 6},
          {4, 5, 6}, {10, 11, 12}, {10, 11, 12}, {10, 11, 12}, {10, 11, 12}},
         {}},
        {"RGB8: a run goes on into the next row; bit 7 of the count is ignored",
         form("RGB8", {iff::bmhd(hdr(2, 2, 25, 4)), chunk("BODY", {0xFF, 0, 0, 0x03, 0, 0xFF, 0, 0x81})}), true, 2, 2,
         {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {0, 255, 0}}, {}},
        {"RGBN with the wrong compression and planes: decoded all the same",
         form("RGBN", {iff::bmhd(hdr(1, 1, 12, 1)), chunk("BODY", {0x12, 0x31})}), true, 1, 1, {{1, 2, 3}},
         {"invalid compression mode for RGBN: 1 (must be 4)", "invalid number of planes for RGBN: 12 (must be 13)"}},
        {"RGB8 with the wrong planes, components through CLUT tables",
         form("RGB8", {iff::bmhd(hdr(1, 1, 24, 4)), chunk("CLUT", Data().be32(3).be32(0).bytes(Bytes(256, 9))),
                       chunk("BODY", {1, 2, 3, 1})}),
         true, 1, 1, {{1, 2, 9}}, {"invalid number of planes for RGB8: 24 (must be 25)"}},
        {"another FORM type is decoded as RGBN",
         form("ABCD", {iff::bmhd(hdr(1, 1, 13, 4)), chunk("BODY", {0x12, 0x31})}), true, 1, 1, {{1, 2, 3}},
         {"input is not an ILBM, RGBN, RGB8 or PBM type FORM IFF file",
          "rgbn_to_ppm(): invalid IFF ID ABCD - can't happen"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderBody, PlaneRowsMasksAndByteRun1)
{
    Bytes longRow = {0x7F}; // literal of 128 bytes: pixel x is white when x % 8 == 0
    longRow.insert(longRow.end(), 128, 0x80);
    longRow.insert(longRow.end(), {0x81, 0xFF}); // row 2: replicate FF 128 times
    std::string row0, row1(1024, '1');
    for (int x = 0; x < 1024; ++x)
        row0 += x % 8 == 0 ? '1' : '0';

    const Case cases[] = {
        {"width 17: plane rows of 4 bytes",
         form("ILBM", {iff::bmhd(hdr(17, 1, 1)), blackWhite, chunk("BODY", {0x80, 0x01, 0x80, 0x00})}), true, 17, 1,
         bw("10000000000000011"), {}},
        {"control bytes 127 and 129: 128 bytes copied, 128 repeated",
         form("ILBM", {iff::bmhd(hdr(1024, 2, 1, 1)), blackWhite, chunk("BODY", longRow)}), true, 1024, 2,
         bw(row0 + row1), {}},
        {"a mask plane is read and dropped",
         form("ILBM", {iff::bmhd(hdr(3, 2, 2, 1, 1)), cmap({{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}}),
                       chunk("BODY", planar_body(3, 2, 2, [](unsigned x, unsigned y) { return (x + y) % 4; }, true, true))}),
         true, 3, 2, {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}}, {}},
        {"a replicate packet that overruns its row: reported, the row ends, the next row is right",
         form("ILBM", {iff::bmhd(hdr(16, 2, 1, 1)), blackWhite,
                       chunk("BODY", {0xFD, 0xAA,             // 4 bytes of AA into a 2-byte row
                                      0x01, 0x0F, 0xF0})}),   // row 1: literal 0F F0
         true, 16, 2, bw("1010101010101010" "0000111111110000"), {"error doing ByteRun1 decompression"}},
        {"a literal packet that overruns: the whole packet is read",
         form("ILBM", {iff::bmhd(hdr(16, 2, 1, 1)), blackWhite,
                       chunk("BODY", {0x03, 0xFF, 0x00, 0xAA, 0xAA, 0xFF, 0x0F})}),
         true, 16, 2, bw("1111111100000000" "0000111100001111"), {"error doing ByteRun1 decompression"}},
        {"compression 3: reported for every plane row, rows built from a cleared buffer",
         form("ILBM", {iff::bmhd(hdr(2, 2, 1, 3)), cmap({{5, 6, 7}, {255, 255, 255}}), chunk("BODY", {0xFF, 0xFF})}),
         true, 2, 2, {{5, 6, 7}, {5, 6, 7}, {5, 6, 7}, {5, 6, 7}},
         {"unknown compression type 3", "unknown compression type 3"}},
        {"masking 5: reported for every row, no mask read",
         form("ILBM", {iff::bmhd(hdr(2, 2, 1, 0, 5)), blackWhite, chunk("BODY", {0x80, 0, 0x40, 0})}), true, 2, 2,
         bw("1001"),
         {"decode_mask(): unknown masking type 5 - can't happen", "decode_mask(): unknown masking type 5 - can't happen"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

} // namespace
