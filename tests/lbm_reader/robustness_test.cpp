// Damaged files: every truncation and one-byte changes of valid files of
// each kind. The reader must always end (the sanitizer build catches any
// read or write out of bounds), keep its message list bounded, and return
// the rows read so far when the file is cut inside the BODY. Then hostile
// files: small files that claim huge or deep pictures, and animations and
// LISTs built to cost time or memory.
#include <algorithm>
#include <cstring>

#include "reader_test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::Data;
using iff::form;
using iff::group;
using iff::planar_body;

namespace {

std::vector<Bytes> valid_files()
{
    auto gray = [](unsigned x, unsigned y) { return uint64_t((x * 37 + y * 11) & 0xFF); };
    std::vector<Px> c32;
    for (int i = 0; i < 32; ++i)
        c32.push_back({i * 8, 255 - i * 8, i * 3});
    iff::Data rgbn;
    rgbn.be16(0xF0F1).be16(0x1230).u8(3).be16(0x4560).u8(0).be16(2).be16(0x7891);
    return {
        form("ILBM", {iff::bmhd(hdr(19, 3, 5, 1, 1)), cmap(c32), camg(0x80),
                      chunk("BODY", planar_body(19, 3, 5, gray, true, true))}),
        form("ILBM", {iff::bmhd(hdr(9, 3, 6, 1)), cmap(c32), camg(0x800), chunk("BODY", planar_body(9, 3, 6, gray, true))}),
        form("ILBM", {iff::bmhd(hdr(5, 2, 24, 1)), chunk("BODY", planar_body(5, 2, 24, gray, true))}),
        form("ILBM", {iff::bmhd(hdr(5, 2, 16)), chunk("DCOL", {5, 6, 5, 0}), chunk("BODY", planar_body(5, 2, 16, gray, false))}),
        form("PBM ", {iff::bmhd(hdr(5, 3, 8, 1)), cmap(c32), chunk("BODY", iff::byterun1(Bytes{1, 1, 1, 2, 3, 4, 4, 4, 4, 5, 6, 7, 8, 9, 9}))}),
        form("RGBN", {iff::bmhd(hdr(4, 3, 13, 4)), chunk("BODY", rgbn)}),
        form("RGB8", {iff::bmhd(hdr(3, 2, 25, 4)), chunk("BODY", {255, 0, 0, 3, 0, 255, 0, 2, 1, 2, 3, 1})}),
        // Line palettes: SHAM, PCHG with small changes, Huffman-compressed PCHG.
        form("ILBM", {iff::bmhd(hdr(3, 4, 4)), cmap(c32), camg(0x4),
                      chunk("SHAM", [] {
                          iff::Data d;
                          d.be16(0);
                          for (unsigned i = 0; i < 2 * 16; ++i)
                              d.be16(i * 0x123);
                          return Bytes(d);
                      }()),
                      chunk("BODY", planar_body(3, 4, 4, gray, false))}),
        form("ILBM", {iff::bmhd(hdr(3, 3, 5)), cmap(c32),
                      chunk("PCHG", iff::Data()
                                        .be16(0).be16(1).be16(0xFFFF).be16(4).be16(3).be16(0).be16(31).be16(2).be32(5)
                                        .bytes({0xD0, 0, 0, 0, 1, 0, 0x1F, 0x00, 0, 1, 0x3F, 0x0A, 1, 1, 0x20, 0xF0, 0x5F, 0xFF})),
                      chunk("BODY", planar_body(3, 3, 5, gray, false))}),
        form("PBM ", {iff::bmhd(hdr(2, 1, 8)), cmap(c32),
                      chunk("PCHG", iff::Data()
                                        .be16(1).be16(1).be16(0).be16(1).be16(1).be16(0).be16(31).be16(1).be32(1)
                                        .be32(12).be32(8)
                                        .bytes({0x01, 0x1F, 0x00, 0x80, 0x01, 0x01, 0xFF, 0xFC, 0x01, 0x00, 0xFF, 0xFC, 0xE2, 0x60})),
                      chunk("BODY", {1, 0})}),
        form("ILBM", {iff::bmhd(hdr(4, 1, 0)), chunk("CMYK", {1, 2, 3, 4, 5, 6, 7, 8}),
                      chunk("CLUT", iff::Data().be32(0).be32(0).bytes(Bytes(256, 7))), chunk("END ", {})}),
        // DEEP run-length of whole RGBA pixels; an animation of deltas on
        // the frame before.
        form("DEEP", {chunk("DGBL", Data().be16(3).be16(2).be16(1).u8(1).u8(1)),
                      chunk("DPEL", Data().be32(4).be16(1).be16(8).be16(2).be16(8).be16(3).be16(8).be16(4).be16(8)),
                      chunk("DBOD", {257 - 4, 1, 2, 3, 4, 1, 9, 8, 7, 6, 5, 4, 3, 2})}),
        form("ANIM", {form("ILBM", {iff::bmhd(hdr(16, 2, 1)), cmap(c32), chunk("BODY", {0xF0, 0x0F, 0x00, 0xFF})}),
                      form("ILBM", {iff::anhd(5, 1, 0, 16, 2), iff::dlta({{1, 0x81, 0xAA, 2, 0x01, 0x00, 2, 0x33}})}),
                      form("ILBM", {iff::anhd(5, 1, 2, 16, 2), iff::dlta({{0, 1, 0x00, 2, 0xFF}})})}),
    };
}

void check_sane(const lbm::DecodeResult& r)
{
    EXPECT_LE(r.messages.size(), 100u);
    if (r.ok && r.picture.width > 0)
    {
        ASSERT_NE(r.picture.pixels, nullptr);
        EXPECT_LE(uint64_t(r.picture.width) * uint64_t(r.picture.height), lbm::maxPicturePixels);
    }
}

size_t body_data_start(const Bytes& file)
{
    const char* id = "BODY";
    auto it = std::search(file.begin(), file.end(), id, id + 4);
    return it == file.end() ? file.size() + 1 : size_t(it - file.begin()) + 8;
}

TEST(ReaderRobustness, EveryTruncation)
{
    for (const Bytes& file : valid_files())
    {
        const size_t bodyStart = body_data_start(file);
        for (size_t len = 0; len < file.size(); ++len)
        {
            SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes cut to " << len);
            // A copy of exactly len bytes, so any read past it is caught.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[len ? len : 1]);
            std::memcpy(cut.get(), file.data(), len);
            lbm::DecodeResult r = lbm::decode_lbm(cut.get(), len);
            check_sane(r);
            lbm::DecodeOptions last;
            last.frame = lbm::count_lbm_frames(cut.get(), len) - 1;
            check_sane(lbm::decode_lbm(cut.get(), len, last));
            if (bodyStart <= file.size())
            {
                EXPECT_EQ(r.ok, len >= bodyStart) << "a file cut inside its BODY keeps the rows read so far";
            }
        }
    }
}

TEST(ReaderRobustness, OneByteChanges)
{
    for (const Bytes& file : valid_files())
    {
        for (size_t at = 0; at < file.size(); ++at)
        {
            const uint8_t old = file[at];
            for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(0x7F), uint8_t(old ^ 1), uint8_t(old + 1)})
            {
                Bytes changed = file;
                changed[at] = v;
                lbm::DecodeResult r = lbm::decode_lbm(changed.data(), changed.size());
                check_sane(r);
                lbm::DecodeOptions last;
                last.frame = lbm::count_lbm_frames(changed.data(), changed.size()) - 1;
                check_sane(lbm::decode_lbm(changed.data(), changed.size(), last));
            }
        }
    }
}

// A case of its own decode options: the frame, and a memory limit the load
// has to stay within.
struct HostileCase
{
    Case expected;
    int frame = 0;
    size_t memoryLimit = SIZE_MAX;
};

void check_hostile(const HostileCase& c)
{
    lbm::DecodeOptions options;
    options.frame = c.frame;
    options.memoryLimit = c.memoryLimit;
    check_case(c.expected, options);
}

// BMHD, then an empty body chunk: 48 bytes that describe a picture.
Bytes header_only(const char* type, const char* body, unsigned w, unsigned h, unsigned planes, unsigned compression)
{
    return form(type, {iff::bmhd(hdr(w, h, planes, compression)), chunk(body, {})});
}

TEST(ReaderRobustness, PlaneCountsAreBoundedBeforeAllocating)
{
    // Far below what 255 planes of 8192 x 8192 would take (2 GB), and
    // above the picture alone.
    const size_t limit = size_t(256) << 20;
    ASSERT_EQ(header_only("ILBM", "BODY", 8192, 8192, 255, 2).size(), 48u);
    const Bytes anim = form("ANIM", {header_only("ILBM", "BODY", 8192, 8192, 255, 1),
                                     form("ILBM", {iff::anhd(5, 0, 0, 8192, 8192), iff::dlta({})})});
    const HostileCase cases[] = {
        {{"ILBM of 255 planes, compression 2", header_only("ILBM", "BODY", 8192, 8192, 255, 2), false, 0, 0, {},
          {"too many planes: 255 (max 64)"}}, 0, limit},
        {{"ACBM of 255 planes", header_only("ACBM", "ABIT", 8192, 8192, 255, 0), false, 0, 0, {},
          {"too many planes: 255 (max 64)"}}, 0, limit},
        {{"ILBM of 65 planes, row by row", header_only("ILBM", "BODY", 16, 1, 65, 1), false, 0, 0, {},
          {"too many planes: 65 (max 64)"}}},
        {{"ANIM whose first frame has 255 planes", anim, false, 0, 0, {}, {"too many planes: 255 (max 64)"}}, 1,
         limit},
        {{"the header of 255 planes in a PROP",
          group("LIST", "ILBM", {group("PROP", "ILBM", {iff::bmhd(hdr(8192, 8192, 255, 2))}),
                                 form("ILBM", {chunk("BODY", {})})}),
          false, 0, 0, {}, {"too many planes: 255 (max 64)"}}, 0, limit},
        // PBM has no planes: its count only earns the usual word.
        {{"PBM of 255 planes", form("PBM ", {iff::bmhd(hdr(2, 1, 255)), chunk("BODY", {7, 9})}), true, 2, 1,
          {{7, 7, 7}, {9, 9, 9}}, {"invalid number of planes for IFF-PBM: 255 (must be 8)"}}},
    };
    for (const HostileCase& c : cases)
        check_hostile(c);
}

TEST(ReaderRobustness, MemoryIsASmallMultipleOfThePicture)
{
    // 64 planes held whole take 8 bytes a pixel beside the picture's 3; an
    // animation holds two such screens.
    const unsigned w = 512, h = 256;
    const size_t picture = size_t(w) * h * 3, screen = size_t(w) / 8 * 64 * h, slack = 64 << 10;
    const Bytes vertical = header_only("ILBM", "BODY", w, h, 64, 2);
    // The first frame all 0, each plane row one run.
    Bytes zeros;
    for (unsigned row = 0; row < h * 64; ++row)
        zeros.insert(zeros.end(), {uint8_t(257 - w / 8), 0});
    const Bytes anim = form("ANIM", {form("ILBM", {iff::bmhd(hdr(w, h, 64, 1)), chunk("BODY", zeros)}),
                                     form("ILBM", {iff::anhd(5, 0, 0, w, h), iff::dlta({})}),
                                     form("ILBM", {iff::anhd(5, 0, 0, w, h), iff::dlta({})})});
    const std::vector<Px> black(size_t(w) * h, Px{0, 0, 0});
    const HostileCase cases[] = {
        {{"64 planes in VDATs, none given", vertical, true, int(w), int(h), black,
          {"VDAT chunk expected in BODY chunk"}}, 0, picture + screen + slack},
        {{"64-plane animation, frame 3", anim, true, int(w), int(h), black, {}}, 2,
         picture + 2 * screen + slack},
    };
    for (const HostileCase& c : cases)
        check_hostile(c);
}

// A 16 x 2 animation of one plane (rows of two bytes), frame 0 as given;
// each later frame one plane-0 column change with its interleave and bits.
struct Delta
{
    unsigned interleave;
    uint32_t bits;
    Bytes columns;
};

Bytes small_animation(const Bytes& rows, const std::vector<Delta>& deltas)
{
    Bytes frames = form("ILBM", {iff::bmhd(hdr(16, 2, 1)), cmap({{0, 0, 0}, {255, 255, 255}}), chunk("BODY", rows)});
    for (const Delta& d : deltas)
    {
        const Bytes f = form("ILBM", {iff::anhd(5, d.interleave, d.bits, 16, 2), iff::dlta({d.columns})});
        frames.insert(frames.end(), f.begin(), f.end());
    }
    return Data().id("FORM").be32(uint32_t(frames.size() + 4)).id("ANIM").bytes(frames);
}

std::vector<Px> rows_pixels(const Bytes& rows)
{
    std::string bits;
    for (uint8_t b : rows)
        for (int k = 7; k >= 0; --k)
            bits += (b >> k) & 1 ? '1' : '0';
    return bw(bits);
}

TEST(ReaderRobustness, AnimationFramesCostTheirDeltas)
{
    const Bytes frame0 = {0xF0, 0x0F, 0x00, 0xFF};
    // Column 0: one copy of 0xAA into row 0. Column 0: skip a row, copy
    // 0x55. Column 1: a run of two 0xFF (XORed with bits 2).
    const Bytes copyTop = {1, 0x81, 0xAA, 0}, copyBottom = {2, 0x01, 0x81, 0x55, 0}, runRight = {0, 1, 0x00, 2, 0xFF};
    const Bytes oneBack = small_animation(frame0, {{1, 0, copyTop}, {1, 0, copyBottom}, {1, 2, runRight}});
    const Bytes mixed = small_animation(frame0, {{1, 0, copyTop}, {0, 0, copyBottom}, {1, 2, runRight}});
    // Each delta on the frame before: the screen is changed in place.
    // The second delta of the mixed one changes frame 0, two back; the
    // third the second.
    const HostileCase cases[] = {
        {{"interleave 1, frame 4", oneBack, true, 16, 2, rows_pixels({0xAA, 0xF0, 0x55, 0x00}), {}}, 3},
        {{"interleave 1, frame 2", oneBack, true, 16, 2, rows_pixels({0xAA, 0x0F, 0x00, 0xFF}), {}}, 1},
        {{"interleave 1 then 0 then 1, frame 3", mixed, true, 16, 2, rows_pixels({0xF0, 0x0F, 0x55, 0xFF}), {}}, 2},
        {{"interleave 1 then 0 then 1, frame 4", mixed, true, 16, 2, rows_pixels({0xF0, 0xF0, 0x55, 0x00}), {}}, 3},
    };
    for (const HostileCase& c : cases)
        check_hostile(c);

    // With interleave 1 one screen is held, not two: 8 planes of 512 x
    // 512, frames changing plane 0 only.
    const unsigned w = 512, h = 512;
    const size_t picture = size_t(w) * h * 3, screen = size_t(w) / 8 * 8 * h;
    Bytes frames = form("ILBM", {iff::bmhd(hdr(w, h, 8)), chunk("BODY", Bytes(screen, 0))});
    Bytes column(1 + w / 8, 0);
    column[0] = 1;                 // column 0: one operation,
    column.insert(column.begin() + 1, {0x81, 0xFF}); // a copy of 0xFF into row 0
    column.resize(w / 8 + 2);      // the other columns: no operation
    for (int f = 0; f < 3; ++f)
    {
        const Bytes frame = form("ILBM", {iff::anhd(5, 1, 0, w, h), iff::dlta({column})});
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    const Bytes big = Data().id("FORM").be32(uint32_t(frames.size() + 4)).id("ANIM").bytes(frames);
    lbm::DecodeOptions options;
    options.frame = 3;
    options.memoryLimit = picture + screen + (64 << 10);
    const lbm::DecodeResult r = lbm::decode_lbm(big.data(), big.size(), options);
    EXPECT_EQ(texts_of(r), std::vector<std::string>());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.picture.at(0, 0)[0], 1); // value 1: plane 0 set, gray 1
    EXPECT_EQ(r.picture.at(8, 0)[0], 0);
}

Bytes nested(const char* kind, int depth, const Bytes& inside)
{
    Bytes file = inside;
    for (int i = 0; i < depth; ++i)
        file = Data().id(kind).be32(uint32_t(file.size() + 4)).id("ANIM").bytes(file);
    return file;
}

TEST(ReaderRobustness, FramesAreCountedAsDeepAsTheyAreRead)
{
    const Bytes anim = small_animation({0xF0, 0x0F, 0x00, 0xFF}, {{0, 0, {1, 0x81, 0xAA, 0}}});
    for (const char* kind : {"LIST", "CAT "})
        for (int depth = 0; depth <= 12; ++depth)
        {
            SCOPED_TRACE(testing::Message() << kind << " " << depth << " deep");
            const Bytes file = nested(kind, depth, anim);
            lbm::DecodeOptions second;
            second.frame = 1;
            const lbm::DecodeResult r = lbm::decode_lbm(file.data(), file.size(), second);
            EXPECT_EQ(lbm::count_lbm_frames(file.data(), file.size()), r.ok ? 2 : 1);
            EXPECT_EQ(r.ok, depth <= 9);
        }
    // A file that only looks like a FORM is read as one, and counted so.
    Bytes odd = anim;
    std::memcpy(odd.data(), "FORN", 4);
    lbm::DecodeOptions second;
    second.frame = 1;
    check_hostile({{"not quite a FORM", odd, true, 16, 2, rows_pixels({0xAA, 0x0F, 0x00, 0xFF}),
                    {"input is not a FORM type IFF file"}}, 1});
    EXPECT_EQ(lbm::count_lbm_frames(odd.data(), odd.size()), 2);
}

TEST(ReaderRobustness, ListDefaultsAreScopedAndLinear)
{
    const Bytes body = chunk("BODY", {0x80, 0x00});
    const Bytes header = group("PROP", "ILBM", {iff::bmhd(hdr(2, 1, 1)), cmap({{0, 0, 0}, {255, 255, 255}})});
    // 100,000 empty PROPs and as many empty LISTs before the picture.
    Data many;
    many.id("LIST").be32(0).id("ILBM").bytes(header);
    for (int i = 0; i < 100000; ++i)
        many.id("PROP").be32(4).id("ILBM");
    for (int i = 0; i < 100000; ++i)
        many.id("LIST").be32(4).id("ILBM");
    many.bytes(form("ILBM", {body}));
    Bytes crowd = many;
    const uint32_t size = uint32_t(crowd.size() - 8);
    crowd[4] = uint8_t(size >> 24), crowd[5] = uint8_t(size >> 16), crowd[6] = uint8_t(size >> 8), crowd[7] = uint8_t(size);
    const HostileCase cases[] = {
        {{"100,000 empty PROPs and LISTs", crowd, true, 2, 1, bw("10"), {}}},
        {{"a PROP of an inner LIST ends with it",
          group("LIST", "ILBM", {header, group("LIST", "ILBM", {group("PROP", "ILBM", {cmap({{90, 90, 90}, {70, 70, 70}})})}),
                                 form("ILBM", {body})}),
          true, 2, 1, bw("10"), {}}},
        {{"a PROP of an inner LIST serves its FORMs",
          group("LIST", "ILBM", {header, group("LIST", "ILBM", {group("PROP", "ILBM", {cmap({{90, 90, 90}, {70, 70, 70}})}),
                                                                form("ILBM", {body})})}),
          true, 2, 1, {{70, 70, 70}, {90, 90, 90}}, {}}},
    };
    for (const HostileCase& c : cases)
        check_hostile(c);
}

} // namespace
