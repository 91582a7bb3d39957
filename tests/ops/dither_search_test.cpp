// The search of the diffusion "optimized" held to a plain evaluation of the
// quantity it lowers: each picture filtered whole, with the eye model, for
// every change tried.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

#include "ops/dither_search.h"
#include "ops/perceived_error.h"

namespace {

struct Case
{
    int w, h;
    std::vector<unsigned char> source, entries;
    std::vector<int> seed;
};

// A random picture of soft patches and noise, random entries (two of them
// the same colour, for ties) and a random start.
Case RandomCase(int w, int h, int entries, unsigned seed)
{
    std::mt19937 random(seed);
    Case c{w, h, {}, {}, {}};
    std::uniform_int_distribution<int> byte(0, 255), noise(-20, 20);
    const int base[3] = {byte(random), byte(random), byte(random)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                c.source.push_back(
                    static_cast<unsigned char>(std::min(255, std::max(0, base[k] + (x * (k + 1) * 9 + y * 5) % 120 - 60 +
                                                                             noise(random)))));
    for (int i = 0; i < entries * 3; ++i)
        c.entries.push_back(static_cast<unsigned char>(byte(random)));
    std::copy_n(c.entries.begin(), 3, c.entries.begin() + 3);
    std::uniform_int_distribution<int> entry(0, entries - 1);
    for (int i = 0; i < w * h; ++i)
        c.seed.push_back(entry(random));
    return c;
}

// The quantity a round of the search lowers, from scratch: sum of h'Qh
// over the filtered difference, each Q taken halfway between the filtered
// source and the filtered halftone the round started from, plus the sharp
// term. What does not depend on the indices is worked out once.
class PlainEnergy
{
public:
    PlainEnergy(const Case& c, const std::vector<int>& roundStart)
        : c(c), n(static_cast<size_t>(c.w) * c.h), fs(n * 3), forms(n * 6), lab(n * 3)
    {
        std::vector<double> source(n * 3);
        for (size_t i = 0; i < n; ++i)
        {
            RgbToOpponent(&c.source[i * 3], &source[i * 3]);
            OpponentToLab(&source[i * 3], &lab[i * 3]);
        }
        FilterOpponent(eye, source.data(), c.w, c.h, fs.data());
        const std::vector<double> start = Filtered(roundStart);
        std::vector<double> halfway(n * 3);
        for (size_t i = 0; i < n * 3; ++i)
            halfway[i] = (fs[i] + start[i]) / 2;
        LocalForms(halfway.data(), c.w, c.h, forms.data());
    }

    std::vector<double> Filtered(const std::vector<int>& indices) const
    {
        std::vector<double> halftone(n * 3), fh(n * 3);
        for (size_t i = 0; i < n; ++i)
            RgbToOpponent(&c.entries[static_cast<size_t>(indices[i]) * 3], &halftone[i * 3]);
        FilterOpponent(eye, halftone.data(), c.w, c.h, fh.data());
        return fh;
    }

    double operator()(const std::vector<int>& indices) const
    {
        double sharp = 0;
        for (size_t i = 0; i < n; ++i)
        {
            double own[3], b[3];
            RgbToOpponent(&c.entries[static_cast<size_t>(indices[i]) * 3], own);
            OpponentToLab(own, b);
            const double* a = &lab[i * 3];
            sharp += (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
        }
        const std::vector<double> fh = Filtered(indices);
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double* q = &forms[i * 6];
            const double d[3] = {fh[i * 3] - fs[i * 3], fh[i * 3 + 1] - fs[i * 3 + 1], fh[i * 3 + 2] - fs[i * 3 + 2]};
            sum += q[0] * d[0] * d[0] + q[1] * d[1] * d[1] + q[2] * d[2] * d[2] +
                   2 * (q[3] * d[0] * d[1] + q[4] * d[0] * d[2] + q[5] * d[1] * d[2]);
        }
        return sum + kSharpWeight * sharp;
    }

private:
    const EyeModel eye;
    const Case& c;
    size_t n;
    std::vector<double> fs, forms, lab;
};

std::vector<unsigned char> Picture(const Case& c, const std::vector<int>& indices)
{
    std::vector<unsigned char> rgb;
    for (int k : indices)
        rgb.insert(rgb.end(), &c.entries[static_cast<size_t>(k) * 3], &c.entries[static_cast<size_t>(k) * 3 + 3]);
    return rgb;
}

DitherSearch SearchOf(const Case& c)
{
    DitherSearch s;
    s.source = c.source.data();
    s.stride = static_cast<size_t>(c.w) * 3;
    s.w = c.w;
    s.h = c.h;
    s.entries = c.entries.data();
    s.count = static_cast<int>(c.entries.size() / 3);
    s.maxSweeps = 100; // to the end
    return s;
}

TEST(DitherSearch, EachRoundEndsInALocalMinimumBelowItsStart)
{
    // Narrower and lower than the filter's reach, and wider.
    const struct
    {
        int w, h, entries;
    } sizes[] = {{7, 5, 4}, {23, 11, 6}, {30, 21, 9}};
    for (unsigned round = 0; round < 3; ++round)
        for (const auto& size : sizes)
        {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " case " << round);
            const Case c = RandomCase(size.w, size.h, size.entries, round * 31 + size.w);
            // The first round from the seed, the second from where the
            // first ended.
            DitherSearch once = SearchOf(c);
            once.rounds = 1;
            once.trades = false; // as in the first of two rounds
            std::vector<int> first = c.seed;
            ASSERT_TRUE(SearchDither(once, first.data()));
            std::vector<int> result = c.seed;
            ASSERT_TRUE(SearchDither(SearchOf(c), result.data()));
            const PlainEnergy fromSeed(c, c.seed);
            EXPECT_LT(fromSeed(first), fromSeed(c.seed));
            const PlainEnergy energy(c, first);
            const double start = energy(first), end = energy(result);
            EXPECT_LE(end, start); // the second round may find nothing to change
            // No pixel's change to any entry lowers it further, nor a trade
            // of entries with the pixel to its right or below.
            const double tolerance = 1e-7 * end;
            for (size_t i = 0; i < result.size(); ++i)
            {
                for (int k = 0; k < size.entries; ++k)
                {
                    if (k == result[i])
                        continue;
                    std::vector<int> tried = result;
                    tried[i] = k;
                    ASSERT_GE(energy(tried), end - tolerance) << "pixel " << i << " to entry " << k;
                }
                const size_t x = i % static_cast<size_t>(size.w);
                for (size_t j : {x + 1 < static_cast<size_t>(size.w) ? i + 1 : i, i + static_cast<size_t>(size.w)})
                {
                    if (j == i || j >= result.size())
                        continue;
                    std::vector<int> tried = result;
                    std::swap(tried[i], tried[j]);
                    ASSERT_GE(energy(tried), end - tolerance) << "pixels " << i << " and " << j << " trading";
                }
            }
            // The same start, the same result.
            std::vector<int> again = c.seed;
            SearchDither(SearchOf(c), again.data());
            EXPECT_EQ(again, result);
        }
}

TEST(DitherSearch, LowersThePerceivedError)
{
    const Case c = RandomCase(40, 24, 12, 7);
    std::vector<int> result = c.seed;
    ASSERT_TRUE(SearchDither(SearchOf(c), result.data()));
    const std::vector<unsigned char> before = Picture(c, c.seed), after = Picture(c, result);
    EXPECT_LT(PerceivedError(c.source.data(), 120, after.data(), 120, 40, 24, 1),
              0.8 * PerceivedError(c.source.data(), 120, before.data(), 120, 40, 24, 1));
}

TEST(DitherSearch, FixedPixelsStayAndSquaresDoNotDependOnTheThreads)
{
    const Case c = RandomCase(100, 61, 8, 3);
    std::vector<unsigned char> fixed(c.seed.size(), 0);
    for (size_t i = 0; i < fixed.size(); i += 7)
        fixed[i] = 1;
    std::vector<int> first;
    for (unsigned threads : {1u, 4u})
    {
        DitherSearch s = SearchOf(c);
        s.fixed = fixed.data();
        s.tile = 38; // the smallest: three by two squares
        s.threads = threads;
        std::vector<double> parts;
        s.progress = [&](double part) { parts.push_back(part); };
        std::vector<int> result = c.seed;
        ASSERT_TRUE(SearchDither(s, result.data()));
        for (size_t i = 0; i < fixed.size(); ++i)
            EXPECT_TRUE(!fixed[i] || result[i] == c.seed[i]) << i;
        if (threads == 1)
        {
            first = result;
            EXPECT_LT(PerceivedError(c.source.data(), 300, Picture(c, result).data(), 300, 100, 61, 1),
                      PerceivedError(c.source.data(), 300, Picture(c, c.seed).data(), 300, 100, 61, 1));
            ASSERT_EQ(parts.size(), 6u);
            EXPECT_EQ(parts.back(), 1.0);
        }
        else
            EXPECT_EQ(result, first);
    }
    const std::atomic<bool> stop{true};
    DitherSearch s = SearchOf(c);
    s.stop = &stop;
    std::vector<int> result = c.seed;
    EXPECT_FALSE(SearchDither(s, result.data()));
}

} // namespace
