// What the reader tests share: decoding a fixture and comparing its pixels
// and messages with what is written out in the test.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "iff_builder.h"
#include "iff/ilbm_reader.h"

namespace reader_test {

using iff::Bytes;

struct Px
{
    int r, g, b;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline void PrintTo(const Px& p, std::ostream* os) { *os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

// Two-colour pictures written as text: '1' white, '0' black.
inline std::vector<Px> bw(const std::string& bits)
{
    std::vector<Px> out;
    for (char c : bits)
        out.push_back(c == '1' ? Px{255, 255, 255} : Px{0, 0, 0});
    return out;
}

inline std::vector<Px> pixels_of(const lbm::Picture& pic)
{
    std::vector<Px> out;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
        {
            const uint8_t* p = pic.at(x, y);
            out.push_back({p[0], p[1], p[2]});
        }
    return out;
}

inline std::vector<std::string> texts_of(const lbm::DecodeResult& r)
{
    std::vector<std::string> out;
    for (const lbm::Message& m : r.messages)
        out.push_back(m.text);
    return out;
}

struct Case
{
    const char* name;
    Bytes file;
    bool ok;
    int w, h;
    std::vector<Px> pixels;
    std::vector<std::string> messages;
};

inline void check_case(const Case& c, const lbm::DecodeOptions& options = {})
{
    SCOPED_TRACE(c.name);
    lbm::DecodeResult r = lbm::decode_lbm(c.file.data(), c.file.size(), options);
    EXPECT_EQ(texts_of(r), c.messages);
    ASSERT_EQ(r.ok, c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(r.picture.width, c.w);
    EXPECT_EQ(r.picture.height, c.h);
    EXPECT_EQ(pixels_of(r.picture), c.pixels);
}

inline iff::Header hdr(unsigned w, unsigned h, unsigned planes, unsigned compression = 0, unsigned masking = 0,
                       unsigned flags = 0)
{
    iff::Header hd;
    hd.w = w;
    hd.h = h;
    hd.nPlanes = planes;
    hd.compression = compression;
    hd.masking = masking;
    hd.flags = flags;
    return hd;
}

// A CMAP chunk from colour triples.
inline Bytes cmap(const std::vector<Px>& colors)
{
    iff::Data d;
    for (const Px& c : colors)
        d.u8(unsigned(c.r)).u8(unsigned(c.g)).u8(unsigned(c.b));
    return iff::chunk("CMAP", d);
}

inline Bytes camg(uint32_t v) { return iff::chunk("CAMG", iff::be32(v)); }

} // namespace reader_test
