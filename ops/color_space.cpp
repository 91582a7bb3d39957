#include "ops/color_space.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Every constant and the order of every sum below are fixed: pictures reduced
// on different machines and in different runs must come out bit for bit the
// same, so nothing here may be "simplified" or reassociated. The powers are
// this program's own, built from additions, multiplications and divisions
// alone: the C runtimes' pow functions differ in the last bit from one
// system to another.

namespace {

// A value held as the unevaluated sum hi + lo of two doubles, about 106 bits.
struct Wide
{
    double hi, lo;
};

// hi + lo exactly, for |a| >= |b| or a == 0.
Wide QuickSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly, by Dekker's splitting into halves of 26 bits.
Wide Product(double a, double b)
{
    const double p = a * b;
    const double ta = 134217729.0 * a, tb = 134217729.0 * b;
    const double ah = ta - (ta - a), bh = tb - (tb - b);
    const double al = a - ah, bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide Times(const Wide& a, double b)
{
    const Wide p = Product(a.hi, b);
    return QuickSum(p.hi, p.lo + a.lo * b);
}

// The natural logarithm, to about 1e-15: 2 atanh((m - 1) / (m + 1)) after
// taking out the power of two. Only ever a small correction below.
double Log(double x)
{
    int e = 0;
    double m = std::frexp(x, &e); // exact: 0.5 <= m < 1
    if (m < 0.7071067811865476)
    {
        m *= 2;
        --e;
    }
    const double t = (m - 1) / (m + 1); // |t| < 0.172
    const double s = t * t;
    const double series =
        1 + s * (1.0 / 3 +
                 s * (1.0 / 5 +
                      s * (1.0 / 7 + s * (1.0 / 9 + s * (1.0 / 11 +
                                                         s * (1.0 / 13 + s * (1.0 / 15 + s * (1.0 / 17 + s / 19))))))));
    return e * 0.6931471805599453 + 2 * t * series;
}

// e^x to about 1e-15, for a first estimate of a root.
double Exp(double x)
{
    const double k = std::floor(x * 1.4426950408889634 + 0.5);
    const double r = (x - k * 0.6931471805599453) - k * 2.3190468138462996e-17; // |r| < 0.35
    double sum = 1;
    for (int n = 17; n >= 1; --n)
        sum = 1 + sum * r / n;
    return std::ldexp(sum, static_cast<int>(k));
}

// The q-th root of a > 0 in double-double: a first estimate, then one
// Newton step with the residual a - r^q computed in double-double.
Wide Root(const Wide& a, int q, double estimate)
{
    Wide power{estimate, 0};
    for (int i = 1; i < q; ++i)
        power = Times(power, estimate); // r^q
    double below = 1;                   // r^(q - 1), roughly
    for (int i = 1; i < q; ++i)
        below *= estimate;
    const double residual = (a.hi - power.hi) + (a.lo - power.lo);
    return QuickSum(estimate, residual / (q * below));
}

// x^(p / q) * (1 + delta * ln x) rounded once: x to the double exponent p / q
// + delta, where delta is the exponent's tiny difference from p / q. Correctly
// rounded but in cases that almost never occur (when the exact value is
// within about 1e-14 of a unit in the last place from half way between two
// doubles). The root starts from estimate when it is given (within 1e-14 of
// the root), else from exp(ln(x^p) / q).
double RationalPower(double x, int p, int q, double delta, double estimate = 0)
{
    Wide power{x, 0};
    for (int i = 1; i < p; ++i)
        power = Times(power, x);
    const Wide root = Root(power, q, estimate != 0 ? estimate : Exp(Log(power.hi) / q));
    return root.hi + (root.lo + root.hi * (delta * Log(x)));
}

// The double nearest 1/3 is 1/3 - 2^-54 / 3, 2.4 is 12/5 - 2^-51 / 5 and
// 0.4166666666666667 is 5/12 + 2^-54 / 3: the exponents the formulas were
// written with, which set their last bits.
constexpr double kTwoToMinus54 = 1.0 / 18014398509481984.0;

} // namespace

double SrgbToLinear(double c)
{
    if (c <= 0.04045)
        return c / 12.92;
    return RationalPower((c + 0.055) / 1.055, 12, 5, -8 * kTwoToMinus54 / 5);
}

double LinearToSrgb(double v)
{
    double a;
    if (v <= 0.0031308)
        a = 12.92 * v;
    else
        a = 1.055 * RationalPower(v, 5, 12, kTwoToMinus54 / 3) - 0.055;
    if (a < 0)
        return 0;
    if (a > 1)
        return 1;
    return a;
}

namespace {

// Y^(1/3) within 1e-14 of itself, for the Y of L* (0.0088 < Y <= 1.0000001):
// a first guess within 4 % from the bits (a third of the exponent), then two
// of Halley's steps, each cubing the relative error.
double CubeRootEstimate(double y)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double c = 0;
    std::memcpy(&c, &bits, sizeof c);
    for (int i = 0; i < 2; ++i)
    {
        const double c3 = c * c * c;
        c = c * (c3 + 2 * y) / (2 * c3 + y);
    }
    return c;
}

// Y^0.3333333333333333, from the quicker estimate.
double LightnessRoot(double y)
{
    return RationalPower(y, 1, 3, -kTwoToMinus54 / 3, CubeRootEstimate(y));
}

// u' and v', the chromaticity of L*u*v*; 0 for black.
void Chromaticity(const XyzColor& xyz, double& uPrime, double& vPrime)
{
    uPrime = 0;
    vPrime = 0;
    if (!(xyz.X == 0 && xyz.Y == 0 && xyz.Z == 0))
    {
        const double d = xyz.X + 15 * xyz.Y + 3 * xyz.Z;
        uPrime = 4 * xyz.X / d;
        vPrime = 9 * xyz.Y / d;
    }
}

} // namespace

namespace {

// SrgbToLinear of every 8-bit component, so that a conversion costs no pow;
// the values are the very ones the function gives.
struct LinearTable
{
    double value[256];
    LinearTable()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = SrgbToLinear(c / 255.0);
    }
};

const double* Linear()
{
    static const LinearTable table;
    return table.value;
}

} // namespace

void RgbToXyz(unsigned char red, unsigned char green, unsigned char blue, XyzColor& xyz)
{
    const double* linear = Linear();
    const double r = linear[red];
    const double g = linear[green];
    const double b = linear[blue];
    xyz.X = kRgbToXyz[0][0] * r + kRgbToXyz[0][1] * g + kRgbToXyz[0][2] * b;
    xyz.Y = kRgbToXyz[1][0] * r + kRgbToXyz[1][1] * g + kRgbToXyz[1][2] * b;
    xyz.Z = kRgbToXyz[2][0] * r + kRgbToXyz[2][1] * g + kRgbToXyz[2][2] * b;
}

void RgbCellToXyz(unsigned char red, unsigned char green, unsigned char blue, XyzColor* xyz)
{
    // The products of RgbToXyz, each computed once, summed in its order.
    const double* linear = Linear();
    double r[4][3], g[4][3], b[4][3];
    for (int i = 0; i < 4; ++i)
    {
        const double lr = linear[red + i], lg = linear[green + i], lb = linear[blue + i];
        for (int c = 0; c < 3; ++c)
        {
            r[i][c] = kRgbToXyz[c][0] * lr;
            g[i][c] = kRgbToXyz[c][1] * lg;
            b[i][c] = kRgbToXyz[c][2] * lb;
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k, ++xyz)
            {
                xyz->X = r[i][0] + g[j][0] + b[k][0];
                xyz->Y = r[i][1] + g[j][1] + b[k][1];
                xyz->Z = r[i][2] + g[j][2] + b[k][2];
            }
}

namespace {

unsigned char EncodeComponent(double linear)
{
    // LinearToSrgb clamps to 0..1, so the product is 0..255; truncation,
    // not rounding, is what the artists' existing results rely on.
    return static_cast<unsigned char>(static_cast<int>(LinearToSrgb(linear) * 255));
}

} // namespace

void XyzToRgb(const XyzColor& xyz, unsigned char& red, unsigned char& green, unsigned char& blue)
{
    const double r = 3.2404542 * xyz.X - 1.5371385 * xyz.Y - 0.4985314 * xyz.Z;
    const double g = -0.969266 * xyz.X + 1.8760108 * xyz.Y + 0.041556 * xyz.Z;
    const double b = 0.0556434 * xyz.X - 0.2040259 * xyz.Y + 1.0572252 * xyz.Z;
    red = EncodeComponent(r);
    green = EncodeComponent(g);
    blue = EncodeComponent(b);
}

void XyzToLuv(const XyzColor& xyz, LuvColor& luv)
{
    double uPrime, vPrime;
    Chromaticity(xyz, uPrime, vPrime);
    if (xyz.Y > 0.008856451679035631)
        luv.L = 116 * LightnessRoot(xyz.Y) - 16;
    else
        luv.L = 903.2962962962963 * xyz.Y;
    luv.u = (13 * luv.L) * (uPrime - 0.19782944951777845);
    luv.v = (13 * luv.L) * (vPrime - 0.4683321682413859);
}

namespace {

// Y^(1/3) from a table, for 2^-7 <= Y < 2: each power of two cut into 64
// pieces, each piece [Y0, Y0 + Y0 / 64) with its Y0^(1/3) and 1 / Y0, and
// (1 + t)^(1/3) as its Taylor polynomial of degree 4 in t = (Y - Y0) / Y0 <
// 1/64, off by less than 22/729 t^5 < 3e-11 of the root.
class CubeRootTable
{
public:
    CubeRootTable()
    {
        for (int e = 0; e < 8; ++e)
            for (int k = 0; k < 64; ++k)
            {
                const double y0 = std::ldexp(1 + k / 64.0, e - 7);
                root[e * 64 + k] = CubeRootEstimate(y0);
                inverse[e * 64 + k] = 1 / y0;
            }
    }
    double operator()(double y) const
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &y, sizeof bits);
        // The exponent less that of 2^-7, and the mantissa's top six bits.
        const uint32_t i = static_cast<uint32_t>((bits >> 46) - (uint64_t{1023 - 7} << 6));
        bits &= ~((uint64_t{1} << 46) - 1);
        double y0 = 0;
        std::memcpy(&y0, &bits, sizeof y0);
        const double t = (y - y0) * inverse[i];
        return root[i] * (1 + t * (1.0 / 3 + t * (-1.0 / 9 + t * (5.0 / 81 + t * (-10.0 / 243)))));
    }

private:
    double root[8 * 64];
    double inverse[8 * 64];
};

inline void ApproximateLuv(const CubeRootTable& cubeRoot, const XyzColor& xyz, LuvColor& luv)
{
    double uPrime = 0, vPrime = 0;
    if (!(xyz.X == 0 && xyz.Y == 0 && xyz.Z == 0))
    {
        const double inverse = 1 / (xyz.X + 15 * xyz.Y + 3 * xyz.Z);
        uPrime = 4 * xyz.X * inverse;
        vPrime = 9 * xyz.Y * inverse;
    }
    if (xyz.Y > 0.008856451679035631)
        luv.L = 116 * cubeRoot(xyz.Y) - 16;
    else
        luv.L = 903.2962962962963 * xyz.Y;
    luv.u = (13 * luv.L) * (uPrime - 0.19782944951777845);
    luv.v = (13 * luv.L) * (vPrime - 0.4683321682413859);
}

const CubeRootTable& CubeRoot()
{
    static const CubeRootTable table;
    return table;
}

} // namespace

void XyzToApproximateLuv(const XyzColor& xyz, LuvColor& luv)
{
    ApproximateLuv(CubeRoot(), xyz, luv);
}

void XyzToApproximateLuv(const XyzColor* xyz, LuvColor* luv, int count)
{
    const CubeRootTable& cubeRoot = CubeRoot();
    for (int i = 0; i < count; ++i)
        ApproximateLuv(cubeRoot, xyz[i], luv[i]);
}

void RgbToLuv(unsigned char red, unsigned char green, unsigned char blue, LuvColor& luv)
{
    XyzColor xyz;
    RgbToXyz(red, green, blue, xyz);
    XyzToLuv(xyz, luv);
}

namespace {

// The L*a*b* function of a tristimulus value relative to the white's, for
// 0 <= t < 2. The cube root, of t > 0.0088, comes from the table (off by
// less than 3e-11 of it), which is quicker than the library's and, like it,
// the same for the same t.
inline double LabF(const CubeRootTable& cubeRoot, double t)
{
    constexpr double d = 6.0 / 29;
    return t > d * d * d ? cubeRoot(t) : t / (3 * d * d) + 4.0 / 29;
}

} // namespace

void XyzToLab(const XyzColor& xyz, LabColor& lab)
{
    // The matrix's row sums: RgbToXyz(255, 255, 255).
    constexpr double whiteX = kRgbToXyz[0][0] + kRgbToXyz[0][1] + kRgbToXyz[0][2];
    constexpr double whiteY = kRgbToXyz[1][0] + kRgbToXyz[1][1] + kRgbToXyz[1][2];
    constexpr double whiteZ = kRgbToXyz[2][0] + kRgbToXyz[2][1] + kRgbToXyz[2][2];
    const CubeRootTable& cubeRoot = CubeRoot();
    const double fx = LabF(cubeRoot, xyz.X * (1 / whiteX)), fy = LabF(cubeRoot, xyz.Y * (1 / whiteY)),
                 fz = LabF(cubeRoot, xyz.Z * (1 / whiteZ));
    lab.L = 116 * fy - 16;
    lab.a = 500 * (fx - fy);
    lab.b = 200 * (fy - fz);
}

void RgbToLab(unsigned char red, unsigned char green, unsigned char blue, LabColor& lab)
{
    XyzColor xyz;
    RgbToXyz(red, green, blue, xyz);
    XyzToLab(xyz, lab);
}
