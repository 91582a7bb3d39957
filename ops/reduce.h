// Colour reduction to the game palette with optional error diffusion.
#pragma once

#include <atomic>
#include <functional>

#include <wx/image.h>
#include <wx/palette.h>

#include "ops/color_space.h"
#include "ops/game_palette.h"
#include "ops/reduce_settings.h"
#include "ops/unit_size.h"

unsigned char ClampToByte(int value);
int FindNearestLuv(unsigned char red, unsigned char green, unsigned char blue, const LuvColor* paletteLuv,
                   int paletteLuvCount);
void DiffuseFloydSteinberg(wxImage& work, int y, int x, int er, int eg, int eb);
void DiffuseStucki(wxImage& work, int y, int x, int er, int eg, int eb);

// How a long reduction (the diffusion "optimized") is followed and stopped.
struct ReduceControl
{
    const std::atomic<bool>* stop = nullptr;   // set: the reduction gives up
    std::function<void(double part)> progress; // 0 to 1, on any thread
};

// The picture reduced to the palette's free entries, with the palette
// attached. With the diffusion "optimized" the result of Floyd-Steinberg
// diffusion (with the same matching, amount and keep-exact) is searched for
// the entries that lower the perceived error; a pixel kept exact stays. The
// inner rectangle inside marginX, marginY is reduced; a 160 x 80 picture (or
// 80 x 160, turned) gets its border back in white or black, or in the free
// entry nearest to it when that colour is reserved. Returns an invalid
// image when there is nothing to reduce: no picture, no palette, no free
// entry, or an empty inner rectangle; and when control's stop was set.
wxImage ReduceColors(const wxImage& picture, const GamePalette& palette, const ReduceSettings& settings, int marginX,
                     int marginY, const ReduceControl& control = ReduceControl());

// The cores this process may run on: those of its CPU affinity (taskset, a
// container's limit) where the system has one, else all the machine's; at
// least 1. Whatever counts threads by the cores counts these.
unsigned UsableCores();

// The threads one reduction of a large picture works on: by default (0) one
// for each core. A program that reduces several pictures at once sets 1.
void SetReductionThreads(unsigned threads);
// The same for the reductions that the calling thread makes, over the
// program's setting (0: the program's): a thread that makes one of several
// reductions at once sets 1.
void SetReductionThreadsHere(unsigned threads);
unsigned ReductionThreads();
// The reductions that the calling thread makes give up, between blocks of
// rows, once *cancel is set (null: never), and return an invalid image: a
// result that nobody waits for any more is not finished.
void SetReductionCancelHere(const std::atomic<bool>* cancel);
