// The FORM walk and the header and colour chunks: what reaches the picture
// and which messages are reported.
#include "reader_test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::Data;
using iff::form;

namespace {

const Bytes blackWhite = cmap({{0, 0, 0}, {255, 255, 255}});
// A 2 x 1 one-plane BODY: pixel 0 is 1, pixel 1 is 0.
const Bytes body10 = chunk("BODY", {0x80, 0x00});
// A 4 x 1 two-plane BODY with the values 0, 1, 2, 3.
const Bytes body0123 = chunk("BODY", {0x50, 0x00,   // plane 0: 0 1 0 1
                                      0x30, 0x00}); // plane 1: 0 0 1 1

TEST(ReaderColourChunks, CmapCmykClutAndScaling)
{
    const Case cases[] = {
        {"CMYK: white, cyan, black, and a mixed entry",
         form("ILBM", {iff::bmhd(hdr(4, 1, 2)),
                       chunk("CMYK", {0, 0, 0, 0, 255, 0, 0, 0, 10, 20, 30, 255, 128, 64, 0, 51}), body0123}),
         true, 4, 1, {{255, 255, 255}, {0, 255, 255}, {0, 0, 0}, {102, 153, 204}}, {}},
        {"CMYK after CMAP is skipped",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, chunk("CMYK", {0, 0, 0, 0, 0, 0, 0, 0}), body10}), true, 2, 1,
         bw("10"), {}},
        {"CMAP after CMYK replaces it",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("CMYK", {0, 0, 0, 0, 0, 0, 0, 0}), blackWhite, body10}), true, 2,
         1, bw("10"), {}},
        {"a CMAP of 2 bytes is reported and keeps the CMYK colours",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("CMYK", {0, 0, 0, 0, 0, 0, 0, 255}), chunk("CMAP", {1, 2}), body10}),
         true, 2, 1, {{0, 0, 0}, {255, 255, 255}}, {"warning - empty CMAP colormap"}},
        {"a CMAP of 49 bytes: 16 colours, the byte left over and the pad byte skipped",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("CMAP", [] {
                           Bytes c(49, 0x33);
                           c[0] = c[1] = c[2] = 0; // colour 0 black, the rest (0x33, 0x33, 0x33)
                           return c;
                       }()),
                       body10}),
         true, 2, 1, {{0x33, 0x33, 0x33}, {0, 0, 0}}, {}},
        {"a 4-bit colour map shifted up is widened: 0x80 gives 0x88, 0xF0 gives 0xFF",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), cmap({{0x00, 0x80, 0xF0}, {0xF0, 0xF0, 0x10}}), body10}), true, 2, 1,
         {{0xFF, 0xFF, 0x11}, {0x00, 0x88, 0xFF}}, {}},
        {"the same map with BMHD flag 0x80 stays as it is",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1, 0, 0, 0x80)), cmap({{0x00, 0x80, 0xF0}, {0xF0, 0xF0, 0x10}}), body10}),
         true, 2, 1, {{0xF0, 0xF0, 0x10}, {0x00, 0x80, 0xF0}}, {}},
        {"a map whose largest component is 15 is multiplied by 17",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), cmap({{0, 1, 2}, {15, 14, 13}}), body10}), true, 2, 1,
         {{255, 238, 221}, {0, 17, 34}}, {}},
        {"one component 0x81 keeps the map unchanged",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), cmap({{0x00, 0x80, 0xF0}, {0x81, 0x10, 0x20}}), body10}), true, 2, 1,
         {{0x81, 0x10, 0x20}, {0x00, 0x80, 0xF0}}, {}},
        {"a CLUT of type 7 is dropped and the walk goes on",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, chunk("CLUT", Data().be32(7).be32(0).bytes(Bytes(256, 0))),
                       body10}),
         true, 2, 1, bw("10"), {}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderWalk, ChunkOrderAndFormSize)
{
    const Case cases[] = {
        {"BMHD and CMAP without BODY: the load fails",
         form("ILBM", {iff::bmhd(hdr(2, 1, 8)), blackWhite}), false, 0, 0, {}, {"no BODY or CMAP chunk found"}},
        {"a colour-map-only file: the BODY is skipped, the picture black",
         form("ILBM", {iff::bmhd(hdr(2, 1, 0)), blackWhite, body10}), true, 2, 1, bw("00"), {}},
        {"0 planes and no colours",
         form("ILBM", {iff::bmhd(hdr(2, 1, 0))}), true, 2, 1, bw("00"), {"no colormap"}},
        {"FORM size 0xFFFFFFFF: the walk stops at END",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, body10, chunk("END ", {}), chunk("CAMG", Bytes(6, 0))},
              0xFFFFFFFF),
         true, 2, 1, bw("10"), {}},
        {"a FORM size that ends before the BODY: the rest is not walked",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, body10}, 4 + 28 + 14), false, 0, 0, {},
         {"no BODY or CMAP chunk found"}},
        {"odd chunk sizes are followed by a pad byte",
         form("ILBM", {chunk("ANNO", {'a', 'b', 'c'}), iff::bmhd(hdr(2, 1, 1)), chunk("XYZW", {1}), blackWhite, body10}),
         true, 2, 1, bw("10"), {}},
        {"chunks after the BODY are skipped silently",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, body10, iff::bmhd(hdr(5, 5, 1)), chunk("BODY", {0x40, 0}),
                       cmap({{9, 9, 9}}), chunk("CAMG", Bytes(6, 0))}),
         true, 2, 1, bw("10"), {}},
        {"two BMHD chunks: the second one counts",
         form("ILBM", {iff::bmhd(hdr(7, 7, 1)), iff::bmhd(hdr(2, 1, 1)), blackWhite, body10}), true, 2, 1, bw("10"), {}},
        {"a CAMG chunk of size 6 is reported; 4 bytes are read",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, chunk("CAMG", {0, 0, 0, 0, 0, 0}), body10}), false, 0, 0, {},
         // The BODY header is then read two bytes early: "\0\0BO", whose
         // size runs past the end; the zero bytes are shown escaped.
         {"CAMG chunk size mismatch", "premature EOF in \\x00\\x00BO chunk", "no BODY or CMAP chunk found"}},
        {"DPI and the annotation chunks are read past",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("DPI ", {0, 72, 0, 72}), chunk("NAME", {'n'}),
                       chunk("CRNG", Bytes(8, 1)), blackWhite, body10}),
         true, 2, 1, bw("10"), {}},
        {"a file that does not start with FORM is still walked",
         [] {
             Bytes f = form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, body10});
             f[3] = 'X';
             return f;
         }(),
         true, 2, 1, bw("10"), {"input is not a FORM type IFF file"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderWalk, HostileAndBrokenFiles)
{
    Bytes full = form("ILBM", {iff::bmhd(hdr(2, 3, 1)), blackWhite, chunk("BODY", {0x80, 0, 0x40, 0, 0xC0, 0})});
    Bytes cutInRow2(full.begin(), full.end() - 2); // the last row loses its two bytes

    const Case cases[] = {
        {"a BODY before any BMHD is not decoded",
         form("ILBM", {blackWhite, body10, iff::bmhd(hdr(2, 1, 1))}), false, 0, 0, {}, {"BODY chunk without BMHD chunk"}},
        {"a BMHD of the wrong size leaves no header",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("BMHD", Bytes(19, 0)), body10}), false, 0, 0, {},
         {"BODY chunk without BMHD chunk"}},
        {"a BODY shorter than its rows: reported, read on beyond it (the pad byte and then the J of JUNK)",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), blackWhite, chunk("BODY", {0x80}), chunk("JUNK", {})}), true, 2, 1,
         bw("10"), {"insufficient data in BODY chunk", "premature EOF in UNK\\x00 chunk"}},
        {"a file cut inside the BODY: the rows read so far are kept",
         cutInRow2, true, 2, 3, bw("10" "01" "00"), {"premature EOF in BODY chunk"}},
        {"a chunk of size 2^31 and more ends the walk at the end of the data",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("ANNO", {1, 2}, 0xFFFFFFF1), body10}), false, 0, 0, {},
         {"premature EOF in ANNO chunk", "no BODY or CMAP chunk found"}},
        {"a CMAP that claims 2^32 bytes stores only the colours present",
         form("ILBM", {iff::bmhd(hdr(2, 1, 1)), chunk("CMAP", {0, 0, 0, 255, 255, 255}, 0xFFFFFFFF)}), false, 0, 0, {},
         {"premature EOF in CMAP chunk", "no BODY or CMAP chunk found"}},
        {"a header larger than 2^26 pixels is refused before anything is allocated",
         form("ILBM", {iff::bmhd(hdr(65535, 65535, 1)), blackWhite, body10}), false, 0, 0, {},
         {"picture too large: 65535 x 65535"}},
        {"one pixel more than 2^26 is refused",
         form("ILBM", {iff::bmhd(hdr(16385, 4096, 0)), blackWhite}), false, 0, 0, {}, {"picture too large: 16385 x 4096"}},
        {"an empty input",
         {}, false, 0, 0, {},
         {"premature EOF in FORM chunk", "input is not a FORM type IFF file",
          "input is not an ILBM, RGBN, RGB8 or PBM type FORM IFF file",
          "no BODY or CMAP chunk found"}},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST(ReaderWalk, MemoryRunsOut)
{
    lbm::DecodeOptions tight;
    tight.memoryLimit = 1 << 20;
    // Exactly 2^26 pixels passes the size check and then needs 192 MiB.
    check_case({"2^26 pixels with 1 MiB", form("ILBM", {iff::bmhd(hdr(16384, 4096, 0)), blackWhite}), false, 0, 0, {},
                {"out of memory allocating a row"}},
               tight);
    // The picture fits; the rows of a 24-plane BODY do not.
    tight.memoryLimit = 600 * 2 * 3 + 100;
    check_case({"rows beyond the limit",
                form("ILBM", {iff::bmhd(hdr(600, 2, 24)), chunk("BODY", Bytes(600 / 8 * 24 * 2 + 24 * 2 * 2, 0))}), false,
                0, 0, {}, {"out of memory allocating a row"}},
               tight);
}

TEST(ReaderWalk, MessagesAreBoundedPerLoad)
{
    // 64 x 64 one-plane pixels, all 1, with a one-colour map: every pixel is
    // out of range, but only the first messages are kept.
    Bytes file = form("ILBM", {iff::bmhd(hdr(64, 64, 1, 1)), cmap({{9, 9, 9}}), chunk("BODY", [] {
                                   Bytes b;
                                   for (int y = 0; y < 64; ++y)
                                       b.insert(b.end(), {0xF9, 0xFF}); // replicate FF 8 times
                                   return b;
                               }())});
    lbm::DecodeResult r = lbm::decode_lbm(file.data(), file.size());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.messages.size(), 100u);
    EXPECT_EQ(r.messages.back().text, "color index out of range: 1 (max 1)");
    EXPECT_EQ(pixels_of(r.picture), std::vector<Px>(64 * 64, Px{0, 0, 0}));
}

} // namespace
