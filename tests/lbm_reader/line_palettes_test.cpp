// Colour registers changed line by line: SHAM, CTBL and PCHG (plain and
// Huffman-compressed), which of them wins, and hostile change data.
#include "iff/ilbm_decoder.h"
#include "reader_test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::Data;
using iff::form;
using iff::planar_body;

namespace {

// SHAM/CTBL data: per change row 16 registers as 0x0RGB; registers not
// given are 0.
Bytes change_rows(const std::vector<std::vector<unsigned>>& rows)
{
    Data d;
    for (const auto& row : rows)
        for (unsigned reg = 0; reg < 16; ++reg)
            d.be16(reg < row.size() ? row[reg] : 0);
    return d;
}

Bytes sham(const std::vector<std::vector<unsigned>>& rows)
{
    return chunk("SHAM", Data().be16(0).bytes(change_rows(rows))); // version, then the rows
}

Bytes ctbl(const std::vector<std::vector<unsigned>>& rows) { return chunk("CTBL", change_rows(rows)); }

struct Pchg
{
    unsigned Compression = 0, Flags = 1;
    int StartLine = 0;
    unsigned LineCount = 1, ChangedLines = 1, MinReg = 0, MaxReg = 31, MaxChanges = 16;
    uint32_t TotalChanges = 100;
};

// The 20-byte PCHG header, then `rest` (line mask and changes, or the
// compression sizes, tree and compressed data).
Bytes pchg(const Pchg& p, const Bytes& rest)
{
    return chunk("PCHG", Data()
                             .be16(p.Compression)
                             .be16(p.Flags)
                             .be16(unsigned(p.StartLine) & 0xFFFF)
                             .be16(p.LineCount)
                             .be16(p.ChangedLines)
                             .be16(p.MinReg)
                             .be16(p.MaxReg)
                             .be16(p.MaxChanges)
                             .be32(p.TotalChanges)
                             .bytes(rest));
}

// One-plane pictures, two pixels a row: pixel 0 is colour 1, pixel 1 colour 0.
Bytes two_colour_file(unsigned h, const std::vector<Bytes>& extra, uint32_t camgValue = 0)
{
    Bytes body;
    for (unsigned y = 0; y < h; ++y)
        body.insert(body.end(), {0x80, 0x00});
    Bytes file = form("ILBM", {iff::bmhd(hdr(2, h, 1)), cmap({{10, 20, 30}, {40, 50, 60}}), camg(camgValue)});
    for (const Bytes& c : extra)
        file.insert(file.end(), c.begin(), c.end());
    Bytes b = chunk("BODY", body);
    file.insert(file.end(), b.begin(), b.end());
    // FORM size: everything after the size field.
    uint32_t size = uint32_t(file.size() - 8);
    file[4] = uint8_t(size >> 24);
    file[5] = uint8_t(size >> 16);
    file[6] = uint8_t(size >> 8);
    file[7] = uint8_t(size);
    return file;
}

const Px c0{10, 20, 30}, c1{40, 50, 60};

TEST(ReaderLinePalettes, ShamAndCtbl)
{
    // Change row r: register 0 gets red r, register 1 blue 15 - r.
    const std::vector<std::vector<unsigned>> rows = {{0x000, 0x00F}, {0x100, 0x00E}, {0x200, 0x00D}};
    const Case cases[] = {
        {"SHAM, not interlaced: row y uses change row y", two_colour_file(3, {sham(rows)}), true, 2, 3,
         {{0, 0, 255}, {0, 0, 0}, {0, 0, 238}, {17, 0, 0}, {0, 0, 221}, {34, 0, 0}}, {}},
        {"SHAM, interlaced: row 2r uses change row r, odd rows keep the colours",
         two_colour_file(4, {sham(rows)}, 0x4), true, 2, 4,
         {{0, 0, 255}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 238}, {17, 0, 0}, {0, 0, 238}, {17, 0, 0}}, {}},
        {"CTBL in an interlaced picture: row y uses change row y", two_colour_file(3, {ctbl(rows)}, 0x4), true, 2, 3,
         {{0, 0, 255}, {0, 0, 0}, {0, 0, 238}, {17, 0, 0}, {0, 0, 221}, {34, 0, 0}}, {}},
        {"rows past the change rows keep the last colours", two_colour_file(3, {ctbl({{0x000, 0x0F0}})}), true, 2, 3,
         {{0, 255, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}}, {}},
        {"a SHAM chunk in a picture without colours is never applied",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), sham(rows), chunk("BODY", {0x80, 0})}), true, 2, 1,
         {{1, 1, 1}, {0, 0, 0}}, {}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderLinePalettes, HigherKindsReplaceLowerOnes)
{
    // Each chunk gives register 1 its own colour on the only row.
    const Bytes S = sham({{0, 0x100}}), C = ctbl({{0, 0x010}});
    const Bytes P = pchg({}, {0x80, 0, 0, 0, 1, 0, 0x10, 0x01}); // line 0: register 1 = (0, 0, 17)
    const Bytes P2 = pchg({}, {0x80, 0, 0, 0, 1, 0, 0x1F, 0xFF});
    // SHAM and CTBL also set register 0 (to black); this PCHG does not.
    const Px green{0, 17, 0}, blue{0, 0, 17}, black{0, 0, 0};
    const struct
    {
        const char* name;
        std::vector<Bytes> chunks;
        Px colour1, colour0;
    } cases[] = {
        {"CTBL after SHAM replaces it", {S, C}, green, black},
        {"SHAM after CTBL is skipped", {C, S}, green, black},
        {"PCHG after SHAM replaces it", {S, P}, blue, c0},
        {"PCHG after CTBL replaces it", {C, P}, blue, c0},
        {"a second PCHG is skipped", {P, P2}, blue, c0},
        {"SHAM and CTBL after PCHG are skipped", {P, S, C}, blue, c0},
    };
    for (const auto& c : cases)
        check_case({c.name, two_colour_file(1, c.chunks), true, 2, 1, {c.colour1, c.colour0}, {}});
}

TEST(ReaderLinePalettes, PchgChanges)
{
    // 32 colours (i, 100, 200), 5 planes, one pixel per register asked for.
    std::vector<Px> c32;
    for (int i = 0; i < 32; ++i)
        c32.push_back({i, 100, 200});
    auto file32 = [&](std::vector<unsigned> values, const Bytes& changes) {
        unsigned w = unsigned(values.size());
        return form("ILBM", {iff::bmhd(hdr(w, 1, 5)), cmap(c32), changes,
                             chunk("BODY", planar_body(w, 1, 5, [&](unsigned x, unsigned) { return values[x]; }, false))});
    };
    Pchg big;
    big.Flags = 2;
    Pchg total3;
    total3.TotalChanges = 3;

    const Case cases[] = {
        {"SmallLineChanges: 3F0A among the changes for registers 16 to 31 sets register 19",
         file32({19, 3}, pchg({}, {0x80, 0, 0, 0,           // line mask: line 0
                                   1, 1,                    // one change below 16, one above
                                   0x3F, 0xFF,              // register 3 = (255, 255, 255)
                                   0x3F, 0x0A})),           // register 16 + 3 = (255, 0, 170)
         true, 2, 1, {{255, 0, 170}, {255, 255, 255}}, {}},
        {"BigLineChanges: register, alpha, red, blue, green; register 40 is ignored",
         file32({5, 6}, pchg(big, {0x80, 0, 0, 0, 0, 2,     // mask, 2 changes
                                   0x00, 0x05, 0x7F, 0x10, 0x20, 0x30,
                                   0x00, 0x28, 0x00, 0x01, 0x02, 0x03})),
         true, 2, 1, {{0x10, 0x30, 0x20}, {6, 100, 200}}, {}},
        {"TotalChanges 3 with a line of 4: the first three are kept",
         file32({0, 1, 2, 3}, pchg(total3, {0x80, 0, 0, 0, 4, 0, 0x0F, 0x00, 0x1F, 0x00, 0x2F, 0x00, 0x3F, 0x00})),
         true, 4, 1, {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {3, 100, 200}},
         {"insufficient data in SmallLineChanges structures"}},
        {"change data that ends inside a change",
         file32({0, 1}, pchg(big, {0x80, 0, 0, 0, 0, 2, 0x00, 0x00, 0x00, 1, 2, 3, 0x00, 0x01})), true, 2, 1,
         {{1, 3, 2}, {1, 100, 200}}, {"insufficient data in BigLineChanges structures"}},
        {"a line mask shorter than its lines",
         file32({0}, [] {
             Pchg p;
             p.LineCount = 40;
             return pchg(p, {0, 0});
         }()),
         true, 1, 1, {{0, 100, 200}}, {"insufficient data in line mask"}},
        {"neither small nor big changes",
         file32({0}, [] {
             Pchg p;
             p.Flags = 4;
             return pchg(p, {0x80, 0, 0, 0, 1, 0, 0x0F, 0xFF});
         }()),
         true, 1, 1, {{0, 100, 200}}, {"unknown palette changes structure format in PCHG chunk"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderLinePalettes, PchgLinesBeforeThePicture)
{
    // StartLine -2, LineCount 10: 8 change rows; mask bits for lines -2, -1,
    // 0 and 2. Registers 1..3 only (MinReg 1, MaxReg 3).
    Pchg p;
    p.StartLine = -2;
    p.LineCount = 10;
    p.ChangedLines = 4;
    p.MinReg = 1;
    p.MaxReg = 3;
    Bytes data = {0xE8, 0x00, 0x00, 0x00, // mask: lines -2, -1, 0, 2
                  1, 0, 0x1F, 0x00,       // line -2: register 1 = red
                  2, 0, 0x20, 0xF0,       //          line -1: register 2 = green,
                  0x0F, 0xFF,             //          register 0 is outside MinReg..MaxReg
                  1, 0, 0x30, 0x0F,       // row 0: register 3 = blue
                  1, 0, 0x1F, 0xFF};      // row 2: register 1 = white
    const Px base{10, 20, 30}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    check_case({"StartLine -2",
                form("ILBM", {iff::bmhd(hdr(4, 3, 2)), cmap({base, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), pchg(p, data),
                              chunk("BODY", planar_body(4, 3, 2, [](unsigned x, unsigned) { return x; }, false))}),
                true, 4, 3, {base, red, green, blue, base, red, green, blue, base, white, green, blue}, {}});
}

TEST(ReaderLinePalettes, PbmAndHamFollowTheChanges)
{
    const std::vector<std::vector<unsigned>> rows = {{0x000, 0xF00}, {0x000, 0x0F0}};
    std::vector<Px> sixteen(16, Px{0, 0, 0});
    check_case({"PBM with CTBL",
                form("PBM ", {iff::bmhd(hdr(2, 2, 8)), cmap({c0, c1}), ctbl(rows), chunk("BODY", {1, 0, 1, 0})}), true,
                2, 2, {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}}, {}});
    check_case({"HAM6 with SHAM",
                form("ILBM", {iff::bmhd(hdr(2, 2, 6)), cmap(sixteen), camg(0x800), sham(rows),
                              chunk("BODY", planar_body(2, 2, 6, [](unsigned x, unsigned) { return x ? 0x2F : 1; }, false))}),
                true, 2, 2, {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0xF0, 255, 0}}, {}});
}

// A Huffman tree in the PCHG form: the root is the last entry; a 1 bit at
// an entry >= 0 produces it, at a negative entry jumps back by entry / 2; a 0
// bit steps to the entry before, which produces when it has 0x100 set.
//   "0" -> 00, "10" -> 01, "111" -> 80, "110" -> 1F
const Bytes tree = {0x01, 0x1F,  // 0: leaf 1F (0 from entry 1)
                    0x00, 0x80,  // 1: 1 -> leaf 80
                    0x01, 0x01,  // 2: leaf 01 (0 from entry 3)
                    0xFF, 0xFC,  // 3: 1 -> entry 1
                    0x01, 0x00,  // 4: leaf 00 (0 from the root)
                    0xFF, 0xFC}; // 5: root, 1 -> entry 3
// 80 00 00 00 01 00 1F 00 = 111 0 0 0 10 0 110 0, then padding.
const Bytes coded = {0xE2, 0x60};
const Bytes expanded = {0x80, 0x00, 0x00, 0x00, 0x01, 0x00, 0x1F, 0x00};

TEST(ReaderLinePalettes, HuffmanCompressedPchg)
{
    Pchg p;
    p.Compression = 1;
    Bytes rest = Data().be32(uint32_t(tree.size())).be32(8).bytes(tree).bytes(coded);
    // The expanded data is line 0: register 1 = (255, 0, 0).
    check_case({"compressed PCHG", two_colour_file(1, {pchg(p, rest)}), true, 2, 1, {{255, 0, 0}, c0}, {}});

    p.Compression = 2;
    check_case({"unknown compression: no lists are read", two_colour_file(1, {pchg(p, rest)}), true, 2, 1, {c1, c0},
                {"unknown PCHG compression type 2"}});
}

TEST(ReaderLinePalettes, HuffmanExpandEndsOnAnyTree)
{
    std::vector<lbm::Message> messages;
    lbm::Source in;
    in.messages = &messages;
    auto expand = [&](const Bytes& t, const Bytes& data, uint32_t size) {
        return lbm::huffman_expand(in, 1, t, data, size).value();
    };
    EXPECT_EQ(expand(tree, coded, 8), expanded);
    // A 0 bit onto an entry without 0x100 moves to that node, producing
    // nothing: "1" -> 43, "01" -> 42, "00" -> 41.
    EXPECT_EQ(expand({0x01, 0x41, 0x00, 0x42, 0x00, 0x43}, {0xA0}, 3), Bytes({0x43, 0x42, 0x41}));
    // The data ends before the size is reached: what was produced.
    EXPECT_EQ(expand(tree, {0xE2}, 8), Bytes({0x80, 0x00, 0x00, 0x00, 0x01}));
    // A huge size with two bytes of data: at most one byte per bit.
    EXPECT_EQ(expand(tree, {0x00, 0x00}, 0xFFFFFFFF), Bytes(16, 0x00));
    // A jump far before the start of the tree ends the expansion.
    EXPECT_EQ(expand({0xFF, 0x9C}, {0xFF, 0xFF}, 10), Bytes());
    // A 0 bit at the first entry leaves the tree.
    EXPECT_EQ(expand({0x01, 0x41}, {0x00}, 10), Bytes());
    // An entry of -1 jumps to itself: every bit is used once, then it ends.
    EXPECT_EQ(expand({0xFF, 0xFF}, Bytes(1000, 0xFF), 10), Bytes());
    // An odd tree size and an empty tree.
    EXPECT_EQ(expand({0x00, 0x41, 0x07}, {0xC0}, 2), Bytes({0x41, 0x41}));
    EXPECT_EQ(expand({}, {0xFF}, 4), Bytes());
    EXPECT_TRUE(messages.empty());
}

} // namespace
