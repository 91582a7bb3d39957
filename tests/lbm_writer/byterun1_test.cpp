#include <gtest/gtest.h>

#include <random>

#include "ilbm_test_util.h"
#include "iff/ilbm_writer.h"

using lbm_writer::byterun1_bound;
using lbm_writer::compress_byterun1;
using writer_test::Bytes;

namespace {

Bytes Pack(const Bytes& row)
{
    Bytes out(byterun1_bound(row.size()) + 16, 0xEE);
    const size_t n = compress_byterun1(row.data(), row.size(), out.data());
    EXPECT_LE(n, byterun1_bound(row.size()));
    // Nothing may be written beyond the returned length.
    for (size_t i = n; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "byte " << i << " touched";
    out.resize(n);
    return out;
}

Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Alternating(size_t n)
{
    Bytes row;
    for (size_t i = 0; i < n; ++i)
        row.push_back(uint8_t(i & 0x7F));
    return row;
}

struct Case
{
    const char* name;
    Bytes row;
    Bytes packed;
};

} // namespace

TEST(ByteRun1, PacksEachCaseToExactBytes)
{
    const Bytes literal130 = Alternating(130);
    const Case cases[] = {
        {"empty row", {}, {}},
        {"single byte", {0x07}, {0x00, 0x07}},
        {"20 zero bytes", Repeat(20, 0), {0xED, 0x00}},
        {"pair alone", {0x09, 0x09}, {0xFF, 0x09}},
        {"128 equal bytes", Repeat(128, 0x55), {0x81, 0x55}},
        {"129 equal bytes", Repeat(129, 0x55), {0x81, 0x55, 0x00, 0x55}},
        {"130 equal bytes", Repeat(130, 0x55), {0x81, 0x55, 0xFF, 0x55}},
        {"pair inside a literal stays literal", {0x01, 0x02, 0x02, 0x03}, {0x03, 0x01, 0x02, 0x02, 0x03}},
        {"pair at the start is a run", {0x02, 0x02, 0x03, 0x04}, {0xFF, 0x02, 0x01, 0x03, 0x04}},
        {"pair at the end of a literal", {0x01, 0x02, 0x02}, {0x02, 0x01, 0x02, 0x02}},
        {"three equal bytes end a literal", {0x01, 0x02, 0x03, 0x03, 0x03, 0x04},
         {0x01, 0x01, 0x02, 0xFE, 0x03, 0x00, 0x04}},
        {"triple at the very end", {0x01, 0x02, 0x02, 0x02}, {0x00, 0x01, 0xFE, 0x02}},
        {"130 bytes without equal neighbours", literal130,
         Concat({{0x7F}, Bytes(literal130.begin(), literal130.begin() + 128), {0x01, literal130[128], literal130[129]}})},
        {"0x80 bytes are data, not counts", {0x80, 0x80, 0x80}, {0xFE, 0x80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pack(c.row), c.packed) << c.name;
}

// Rows of few distinct values, so runs, pairs and literals meet at every
// length and position; each must unpack to itself within the bound and
// without the count byte 0x80.
TEST(ByteRun1, RandomRowsUnpackToThemselves)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round)
    {
        const size_t n = rng() % 400;
        const unsigned alphabet = 1 + rng() % 4;
        Bytes row(n);
        for (uint8_t& b : row)
            b = uint8_t(0x80 + rng() % alphabet);
        const Bytes packed = Pack(row);
        Bytes unpacked;
        ASSERT_TRUE(writer_test::UnpackByteRun1(packed.data(), packed.size(), unpacked));
        ASSERT_EQ(unpacked, row) << "round " << round;
        // Walk the packets: no count byte 0x80.
        for (size_t i = 0; i < packed.size();)
        {
            const int8_t count = int8_t(packed[i]);
            ASSERT_NE(count, -128);
            i += count >= 0 ? size_t(count) + 2 : 2;
        }
    }
}

TEST(ByteRun1, BigEndianWriters)
{
    Bytes out;
    lbm_writer::write_be32(out, 0x12345678);
    lbm_writer::write_be16(out, 0xABCDEF01); // only the low 16 bits
    EXPECT_EQ(out, (Bytes{0x12, 0x34, 0x56, 0x78, 0xEF, 0x01}));
}
