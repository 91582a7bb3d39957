/*
 * Compares two RGB pictures as an eye resolves them. Pixels become linear light and then three
 * opponent channels, each channel is blurred by its own weighted sum of Gaussians, and the blurred
 * values go through XYZ to L*a*b*, where CIEDE2000 gives a difference for each pixel; the result
 * is the mean. The work is cut into strips of rows: each worker has its own StripFilter, takes
 * strip numbers from a shared counter and stores one sum per strip. The EyeModel and the constant
 * tables are only read once built.
 */
#include "ops/perceived_error.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "ops/color_space.h"
#include "ops/run_on_threads.h"

namespace {

// CIE XYZ to the opponent space of Poirson and Wandell.
constexpr double kXyzToOpponent[3][3] = {{0.2787336, 0.7218031, -0.1065520},
                                         {-0.4487736, 0.2898056, 0.0771569},
                                         {0.0859513, -0.5899859, 0.5011089}};

// Widths are in degrees of view, and EyeModel scales them to pixels. Each channel's weights add up
// to 1 (1.00327 + 0.114416 - 0.117686), so an area of one colour keeps its value through the blur.
struct Spread
{
    double hwhm; // degrees
    double weight;
};
// Per opponent channel (luminance, red-green, blue-yellow), its Gaussians.
const std::vector<Spread> kChannelSpreads[3] = {
    {{0.05, 1.00327}, {0.225, 0.114416}, {7.0, -0.117686}},
    {{0.0685, 0.616725}, {0.826, 0.383275}},
    {{0.0920, 0.567885}, {0.6451, 0.432115}},
};

struct Tables
{
    Tables()
    {
        for (int i = 0; i < 256; ++i)
        {
            const double c = i / 255.0;
            // Undoes the sRGB transfer curve, because the blur has to average amounts of light,
            // not coded values.
            linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += kXyzToOpponent[r][k] * kRgbToXyz[k][c];
                rgbToOpponent[r][c] = sum;
            }
        // The inverse by its cofactors.
        const double(&m)[3][3] = kXyzToOpponent;
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // The cyclic indices give the cofactors their signs, and taking rows from c and
                // columns from r transposes them: r = 0, c = 1 gives m[2][1] * m[0][2] - m[2][2] *
                // m[0][1].
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                opponentToXyz[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
            }
        // The XYZ of linear r = g = b = 1. Dividing by it brings white out at L* 100 with a* and
        // b* 0, up to rounding.
        for (int k = 0; k < 3; ++k)
            white[k] = kRgbToXyz[k][0] + kRgbToXyz[k][1] + kRgbToXyz[k][2];
    }
    double linear[256];
    double rgbToOpponent[3][3];
    double opponentToXyz[3][3];
    double white[3];
};

// The local static is built by the first call, and other threads arriving meanwhile wait for it,
// so workers need no lock of their own.
const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

constexpr double kPi = 3.14159265358979323846;
double Radians(double degrees)
{
    return degrees * (kPi / 180);
}
double Degrees(double radians)
{
    return radians * (180 / kPi);
}

} // namespace

// Needs pixelsPerDegree above 0. The odd count gives every Gaussian a centre tap: 40 pixels a
// degree makes 39 taps and a radius of 19.
EyeModel::EyeModel(double pixelsPerDegree)
{
    // One degree of taps, an odd count.
    int support = static_cast<int>(std::ceil(pixelsPerDegree));
    if (support % 2 == 0)
        --support;
    radius = support / 2;
    for (int channel = 0; channel < 3; ++channel)
        for (const Spread& spread : kChannelSpreads[channel])
        {
            EyeGaussian g{channel, spread.weight, std::vector<double>(static_cast<size_t>(support))};
            const double hwhm = spread.hwhm * pixelsPerDegree;
            double sum = 0;
            for (int i = 0; i < support; ++i)
            {
                const double x = (i - radius) / hwhm;
                // One half at x = 1, which is hwhm pixels from the centre. At 40 pixels a degree
                // the 0.05 degree Gaussian has halved 2 pixels out, while the 7 degree one is
                // still above 0.99 at the last tap.
                g.taps[static_cast<size_t>(i)] = std::pow(2.0, -x * x);
                sum += g.taps[static_cast<size_t>(i)];
            }
            // Dividing by the sum over the window makes up for the tails cut off, which for the 7
            // degree Gaussian are most of it.
            for (double& tap : g.taps)
                tap /= sum;
            gaussians.push_back(std::move(g));
        }
}

// Mirrors with the edge pixel repeated: -1 gives 0, and n gives n - 1. It loops because a radius
// larger than the picture can need several reflections: with n = 2, -5 goes to 4, then -1, then 0.
// n must be at least 1, or the loop never ends.
int ReflectIndex(int q, int n)
{
    while (q < 0 || q >= n)
        q = q < 0 ? -q - 1 : 2 * n - 1 - q;
    return q;
}

void RgbToOpponent(const unsigned char* rgb, double* opponent)
{
    const Tables& t = TheTables();
    const double r = t.linear[rgb[0]], g = t.linear[rgb[1]], b = t.linear[rgb[2]];
    for (int k = 0; k < 3; ++k)
        opponent[k] = t.rgbToOpponent[k][0] * r + t.rgbToOpponent[k][1] * g + t.rgbToOpponent[k][2] * b;
}

void OpponentToLab(const double* opponent, double* lab)
{
    const Tables& t = TheTables();
    constexpr double d = 6.0 / 29;
    double f[3];
    for (int k = 0; k < 3; ++k)
    {
        const double v = (t.opponentToXyz[k][0] * opponent[0] + t.opponentToXyz[k][1] * opponent[1] +
                          t.opponentToXyz[k][2] * opponent[2]) /
                         t.white[k];
        // The two branches meet at v = (6/29)^3, both giving 6/29. The straight one also takes
        // values below zero, which blurring with a negative weight can produce.
        f[k] = v > d * d * d ? std::cbrt(v) : v / (3 * d * d) + 4.0 / 29;
    }
    lab[0] = 116 * f[1] - 16;
    lab[1] = 500 * (f[0] - f[1]);
    lab[2] = 200 * (f[1] - f[2]);
}

// After Sharma, Wu and Dalal (2005).
double Ciede2000(const double* lab1, const double* lab2)
{
    const double L1 = lab1[0], a1 = lab1[1], b1 = lab1[2];
    const double L2 = lab2[0], a2 = lab2[1], b2 = lab2[2];
    const double p25 = 6103515625.0; // 25^7
    const double Cm7 = std::pow((std::hypot(a1, b1) + std::hypot(a2, b2)) / 2, 7);
    // Near 0.5 for greyish pairs and near 0 for vivid ones, so a* is stretched by up to half only
    // where chroma is low.
    const double G = 0.5 * (1 - std::sqrt(Cm7 / (Cm7 + p25)));
    const double a1p = (1 + G) * a1, a2p = (1 + G) * a2;
    const double C1p = std::hypot(a1p, b1), C2p = std::hypot(a2p, b2);
    auto hue = [](double b, double a) {
        const double h = std::fmod(Degrees(std::atan2(b, a)), 360.0);
        return h < 0 ? h + 360 : h;
    };
    const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);
    const bool zero = C1p * C2p == 0;
    double dh = h2p - h1p;
    // Takes the short way round the hue circle: from 350 to 10 degrees is -340, which becomes 20.
    dh = dh > 180 ? dh - 360 : dh < -180 ? dh + 360 : dh;
    // A grey has no hue, so a pair with one differs in lightness and chroma only.
    if (zero)
        dh = 0;
    const double dLp = L2 - L1, dCp = C2p - C1p;
    const double dHp = 2 * std::sqrt(C1p * C2p) * std::sin(Radians(dh / 2));
    const double Lpm = (L1 + L2) / 2, Cpm = (C1p + C2p) / 2;
    const double hs = h1p + h2p;
    // The mean lies on the shorter arc too: 350 and 10 degrees give 0, not 180.
    double hpm = std::abs(h1p - h2p) <= 180 ? hs / 2 : hs < 360 ? (hs + 360) / 2 : (hs - 360) / 2;
    // The grey's hue was computed as 0, so the sum is simply the other colour's hue.
    if (zero)
        hpm = hs;
    const double T = 1 - 0.17 * std::cos(Radians(hpm - 30)) + 0.24 * std::cos(Radians(2 * hpm)) +
                     0.32 * std::cos(Radians(3 * hpm + 6)) - 0.20 * std::cos(Radians(4 * hpm - 63));
    const double dtheta = 30 * std::exp(-((hpm - 275) / 25) * ((hpm - 275) / 25));
    const double Cpm7 = std::pow(Cpm, 7);
    const double RC = 2 * std::sqrt(Cpm7 / (Cpm7 + p25));
    const double Lm50 = (Lpm - 50) * (Lpm - 50);
    const double SL = 1 + 0.015 * Lm50 / std::sqrt(20 + Lm50);
    const double SC = 1 + 0.045 * Cpm;
    const double SH = 1 + 0.015 * Cpm * T;
    // Couples the chroma and hue terms, strongest around a mean hue of 275 degrees, in the blues,
    // and fading with low chroma.
    const double RT = -std::sin(Radians(2 * dtheta)) * RC;
    const double tL = dLp / SL, tC = dCp / SC, tH = dHp / SH;
    return std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
}

namespace {

// The filtering of the output rows y0 to y1 - 1 of a w x h picture whose
// opponent row y is given by row(y, values): into out, 3 values a pixel.
// Each Gaussian is applied along the rows and then down the columns; the
// rows above and below the strip that the columns reach are brought in
// (reflected at the picture's edges) for the strip alone.
class StripFilter
{
public:
    // Works out the reflected columns once, so the inner loop needs no edge test. w must be at
    // least 1 for ReflectIndex, and eye must outlive the filter, which keeps a reference.
    StripFilter(const EyeModel& eye, int w, int h) : eye(eye), w(w), h(h), xFrom(static_cast<size_t>(w + 2 * eye.radius))
    {
        for (int i = 0; i < w + 2 * eye.radius; ++i)
            xFrom[static_cast<size_t>(i)] = ReflectIndex(i - eye.radius, w);
    }

    template <typename Row>
    void Filter(int y0, int y1, const Row& row, std::vector<double>& out)
    {
        // Buffer row j stands for picture row y0 - R + j, so output row y is centred on buffer row
        // y + R.
        const int R = eye.radius, rows = y1 - y0 + 2 * R;
        const size_t W = static_cast<size_t>(w);
        opponent.resize(static_cast<size_t>(rows) * W * 3);
        across.resize(static_cast<size_t>(rows) * W);
        // Zeroed on each call because the Gaussians of a channel add to the same values; the other
        // two buffers are overwritten in full.
        out.assign(static_cast<size_t>(y1 - y0) * W * 3, 0.0);
        for (int j = 0; j < rows; ++j)
            row(ReflectIndex(y0 - R + j, h), opponent.data() + static_cast<size_t>(j) * W * 3);
        for (const EyeGaussian& g : eye.gaussians)
        {
            const double* taps = g.taps.data();
            const int n = static_cast<int>(g.taps.size());
            for (int j = 0; j < rows; ++j)
            {
                const double* in = opponent.data() + static_cast<size_t>(j) * W * 3 + g.channel;
                double* to = across.data() + static_cast<size_t>(j) * W;
                for (int x = 0; x < w; ++x)
                {
                    const int* from = xFrom.data() + x;
                    double sum = 0;
                    for (int i = 0; i < n; ++i)
                        sum += taps[i] * in[static_cast<size_t>(from[i]) * 3];
                    to[x] = sum;
                }
            }
            for (int y = 0; y < y1 - y0; ++y)
            {
                double* to = out.data() + static_cast<size_t>(y) * W * 3 + g.channel;
                for (int x = 0; x < w; ++x)
                {
                    // Starts R rows above the output pixel's own, so tap R falls on it.
                    const double* column = across.data() + static_cast<size_t>(y) * W + x;
                    double sum = 0;
                    for (int i = 0; i < n; ++i)
                        sum += taps[i] * column[static_cast<size_t>(i) * W];
                    to[static_cast<size_t>(x) * 3] += g.weight * sum;
                }
            }
        }
    }

private:
    const EyeModel& eye;
    int w, h;
    std::vector<int> xFrom; // for x + R, the column it reads
    // Scratch space reused from strip to strip, which is why one filter can't serve two threads at
    // once.
    std::vector<double> opponent, across;
};

// Strips of this many rows are shared out between the threads, and their
// sums added in order.
constexpr int kStripRows = 32;

} // namespace

// out must not overlap opponent: a later strip reads up to radius rows above itself, which would
// already hold blurred values.
void FilterOpponent(const EyeModel& eye, const double* opponent, int w, int h, double* out)
{
    StripFilter filter(eye, w, h);
    std::vector<double> strip;
    const size_t rowValues = static_cast<size_t>(w) * 3;
    for (int y0 = 0; y0 < h; y0 += kStripRows)
    {
        const int y1 = std::min(h, y0 + kStripRows);
        filter.Filter(
            y0, y1,
            [&](int y, double* to) { std::copy_n(opponent + static_cast<size_t>(y) * rowValues, rowValues, to); },
            strip);
        std::copy(strip.begin(), strip.end(), out + static_cast<size_t>(y0) * rowValues);
    }
}

double PerceivedError(const unsigned char* a, size_t aStride, const unsigned char* b, size_t bStride, int w, int h,
                      unsigned threads, double pixelsPerDegree)
{
    if (w <= 0 || h <= 0)
        return 0;
    const EyeModel eye(pixelsPerDegree);
    // Rounded up, so a short last strip counts: 100 rows make 4 strips, the last of 4 rows.
    const int strips = (h + kStripRows - 1) / kStripRows;
    std::vector<double> sums(static_cast<size_t>(strips), 0.0);
    std::atomic<int> next{0};
    auto work = [&] {
        StripFilter filter(eye, w, h);
        std::vector<double> fa, fb;
        auto rowsOf = [w](const unsigned char* pixels, size_t stride) {
            // Captures by copy, since pixels and stride are gone once rowsOf returns.
            return [=](int y, double* to) {
                const unsigned char* p = pixels + stride * static_cast<size_t>(y);
                for (int x = 0; x < w; ++x)
                    RgbToOpponent(p + 3 * x, to + 3 * x);
            };
        };
        // The atomic increment hands each strip to one worker, and faster workers simply take
        // more.
        for (int strip = next++; strip < strips; strip = next++)
        {
            const int y0 = strip * kStripRows, y1 = std::min(h, y0 + kStripRows);
            filter.Filter(y0, y1, rowsOf(a, aStride), fa);
            filter.Filter(y0, y1, rowsOf(b, bStride), fb);
            double sum = 0;
            for (size_t i = 0; i < fa.size(); i += 3)
            {
                double la[3], lb[3];
                OpponentToLab(&fa[i], la);
                OpponentToLab(&fb[i], lb);
                sum += Ciede2000(la, lb);
            }
            // Kept by strip because adding doubles in another order can round differently; the
            // total then doesn't depend on which thread finished first.
            sums[static_cast<size_t>(strip)] = sum;
        }
    };
    std::atomic<bool> failed{false};
    RunOnThreads(std::min<unsigned>(threads, static_cast<unsigned>(strips)), failed, work);
    double sum = 0;
    for (double part : sums)
        sum += part;
    // The product is formed in double, so a large picture can't overflow int.
    return sum / (static_cast<double>(w) * h);
}
