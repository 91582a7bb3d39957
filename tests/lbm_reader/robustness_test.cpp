// Damaged files: every truncation and one-byte changes of valid files of
// each kind. The reader must always end (the sanitizer build catches any
// read or write out of bounds), keep its message list bounded, and return
// the rows read so far when the file is cut inside the BODY.
#include <algorithm>
#include <cstring>

#include "reader_test_support.h"

using namespace reader_test;
using iff::chunk;
using iff::form;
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
            }
        }
    }
}

} // namespace
