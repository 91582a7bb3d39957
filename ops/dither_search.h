// The search of the diffusion "optimized": a reduction that lowers the error
// the eye sees (ops/perceived_error.h) directly. Starting from a diffused
// reduction, each pixel in turn takes the entry that lowers a model of the
// perceived error the most, until no single pixel's change lowers it (a
// colour direct binary search). The model: the difference of the filtered
// pictures at each pixel, h, weighed by the local quadratic form Q of
// CIEDE2000 halfway between the two filtered colours as the search started
// (nearer the truth than at the source's colour alone where the palette
// cannot come close), summed as h'Qh, plus kSharpWeight times the squared
// CIE L*a*b* distance of each pixel to its own entry, which keeps the
// pixels near their colours when the picture is seen up close. A second
// round takes the forms anew from where the first ended, and there a pixel
// may also trade entries with its neighbour to the right or below.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "ops/perceived_error.h"

constexpr double kSharpWeight = 0.00125;

// The local forms: for each pixel of a w x h picture of filtered opponent
// values, the six values Q00, Q11, Q22, Q01, Q02, Q12 of the positive
// definite form with h'Qh close to the square of the CIEDE2000 between the
// pixel and the pixel moved by h (from finite differences).
void LocalForms(const double* filtered, int w, int h, double* forms);

struct DitherSearch
{
    // The w x h source, rows stride bytes apart; the entries, count of them
    // (3 bytes each).
    const unsigned char* source = nullptr;
    size_t stride = 0;
    int w = 0, h = 0;
    const unsigned char* entries = nullptr;
    int count = 0;
    // Where not null, the pixels (1) that keep their entry.
    const unsigned char* fixed = nullptr;
    unsigned threads = 1;
    // A larger picture is searched in squares of `tile` pixels, each with
    // the pixels that reach it around it, the squares of one of four
    // phases side by side; the result does not depend on the threads.
    int tile = 160;
    int maxSweeps = 16;
    // Each round takes the forms anew, halfway between the source's
    // filtered colours and the halftone's as the round starts, and sweeps
    // until no pixel's change lowers the model.
    int rounds = 2;
    // In the last round, a pixel that no entry of its own improves may
    // also trade entries with the next pixel to its right or below.
    bool trades = true;
    const std::atomic<bool>* stop = nullptr;
    // Called now and then with the part done, 0 to 1, on any thread.
    std::function<void(double)> progress;
};

// indices (w x h, row by row, each below count) are the start and the
// result. False, leaving indices partly searched, when stop was set.
bool SearchDither(const DitherSearch& search, int* indices);

// About how many seconds SearchDither takes for a w x h picture.
double SearchSeconds(int w, int h, unsigned threads, int tile = DitherSearch().tile);
