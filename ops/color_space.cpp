#include "ops/color_space.h"

#include <cmath>

// Every constant and the order of every sum below are fixed: pictures reduced
// on different machines and in different runs must come out bit for bit the
// same, so nothing here may be "simplified" or reassociated.

double SrgbToLinear(double c)
{
    if (c <= 0.04045)
        return c / 12.92;
    return std::pow((c + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v)
{
    double a;
    if (v <= 0.0031308)
        a = 12.92 * v;
    else
        a = 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
    if (a < 0)
        return 0;
    if (a > 1)
        return 1;
    return a;
}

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
    xyz.X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    xyz.Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    xyz.Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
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
    double uPrime = 0;
    double vPrime = 0;
    if (!(xyz.X == 0 && xyz.Y == 0 && xyz.Z == 0))
    {
        const double d = xyz.X + 15 * xyz.Y + 3 * xyz.Z;
        uPrime = 4 * xyz.X / d;
        vPrime = 9 * xyz.Y / d;
    }
    if (xyz.Y > 0.008856451679035631)
        luv.L = 116 * std::pow(xyz.Y, 0.3333333333333333) - 16;
    else
        luv.L = 903.2962962962963 * xyz.Y;
    luv.u = (13 * luv.L) * (uPrime - 0.19782944951777845);
    luv.v = (13 * luv.L) * (vPrime - 0.4683321682413859);
}

void RgbToLuv(unsigned char red, unsigned char green, unsigned char blue, LuvColor& luv)
{
    XyzColor xyz;
    RgbToXyz(red, green, blue, xyz);
    XyzToLuv(xyz, luv);
}
