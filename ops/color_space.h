// sRGB, CIE XYZ and CIE L*u*v* for the D65 white.
#pragma once

struct XyzColor
{
    double X = 0, Y = 0, Z = 0;
};

struct LuvColor
{
    double L = 0, u = 0, v = 0;
};

struct LabColor
{
    double L = 0, a = 0, b = 0;
};

// Linear sRGB to CIE XYZ (D65): X, Y and Z are the rows' products with the
// linear red, green and blue; the rows' sums are the white's.
constexpr double kRgbToXyz[3][3] = {
    {0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.0721750}, {0.0193339, 0.1191920, 0.9503041}};

double SrgbToLinear(double c);
double LinearToSrgb(double v);
void RgbToXyz(unsigned char red, unsigned char green, unsigned char blue, XyzColor& xyz);
// RgbToXyz of the 4 x 4 x 4 colours from (red, green, blue), each component
// at most 252, on: red + i, green + j, blue + k at xyz[i << 4 | j << 2 | k].
void RgbCellToXyz(unsigned char red, unsigned char green, unsigned char blue, XyzColor* xyz);
void XyzToRgb(const XyzColor& xyz, unsigned char& red, unsigned char& green, unsigned char& blue);
void XyzToLuv(const XyzColor& xyz, LuvColor& luv);
// XyzToLuv but quicker, for 0 <= Y < 2, with L* off by at most
// kApproximateLightnessError, and u* and v* from that L* and a chromaticity
// a few units off in the last place: for decisions that leave room for the
// difference.
constexpr double kApproximateLightnessError = 1e-8;
void XyzToApproximateLuv(const XyzColor& xyz, LuvColor& luv);
void XyzToApproximateLuv(const XyzColor* xyz, LuvColor* luv, int count);
void RgbToLuv(unsigned char red, unsigned char green, unsigned char blue, LuvColor& luv);
// CIE L*a*b* for the D65 white of the sRGB matrix (its row sums), so that
// the RGB white has a* = b* = 0.
void XyzToLab(const XyzColor& xyz, LabColor& lab);
void RgbToLab(unsigned char red, unsigned char green, unsigned char blue, LabColor& lab);
// The distance of the CIE L*a*b* matching, squared: a difference of
// lightness counts sqrt(2) times one of a* or b* (kLabLightnessWeight on
// its square). Measured on photographs reduced with error diffusion to
// palettes of several kinds, this comes out a little nearer to the
// original as seen than the plain Euclidean distance, on each palette.
constexpr double kLabLightnessWeight = 2;
inline double LabDistance(const LabColor& p, const LabColor& c)
{
    return kLabLightnessWeight * ((p.L - c.L) * (p.L - c.L)) + (p.a - c.a) * (p.a - c.a) + (p.b - c.b) * (p.b - c.b);
}
