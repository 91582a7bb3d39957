// The error the eye sees in a reduced picture, which is not the error of
// each pixel: seen from a distance, dither noise blurs into the colour it
// stands for. Both pictures go through a model of the eye's filtering (the
// opponent space of Poirson and Wandell with the sums of Gaussians of
// S-CIELAB), back to CIE L*a*b*, and the mean CIEDE2000 between them is
// the perceived error.
#pragma once

#include <cstddef>
#include <vector>

// The unit's viewing: each picture pixel drawn 2 x 2 on a 24-inch 1920 x
// 1080 screen seen from 60 cm, 19 picture pixels to a degree of sight.
constexpr double kUnitPixelsPerDegree = 19.0;

// One Gaussian of the eye's filter of an opponent channel: its weight in
// the channel's sum and its taps 2^-(x/hwhm)^2 over one degree (an odd
// count, from -radius to radius), which add up to 1.
struct EyeGaussian
{
    int channel;
    double weight;
    std::vector<double> taps;
};

struct EyeModel
{
    explicit EyeModel(double pixelsPerDegree = kUnitPixelsPerDegree);
    int radius = 0; // every Gaussian's taps reach this far either side
    std::vector<EyeGaussian> gaussians;
};

// Symmetric padding: the index that position q, perhaps outside 0..n-1,
// takes its value from (the edge pixel repeated, reflected as often as
// needed).
int ReflectIndex(int q, int n);

// 8-bit sRGB to the opponent space (through linear light and CIE XYZ).
void RgbToOpponent(const unsigned char* rgb, double* opponent);
// Opponent values to CIE L*a*b* (D65 white).
void OpponentToLab(const double* opponent, double* lab);
// CIEDE2000 (kL = kC = kH = 1) of two L*a*b* colours.
double Ciede2000(const double* lab1, const double* lab2);

// The eye's filtering of a w x h picture of opponent values (3 a pixel,
// row by row) into out, which may not be the same buffer.
void FilterOpponent(const EyeModel& eye, const double* opponent, int w, int h, double* out);

// The perceived error between two w x h RGB pictures (rows aStride and
// bStride bytes apart), on up to `threads` threads; the same figure for
// any number of them.
double PerceivedError(const unsigned char* a, size_t aStride, const unsigned char* b, size_t bStride, int w, int h,
                      unsigned threads, double pixelsPerDegree = kUnitPixelsPerDegree);
