#include "ops/reduce.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "ops/diffusion.h"
#include "ops/dither_search.h"
#include "ops/large_buffer.h"
#include "ops/linear_dither.h"
#include "ops/nearest_color.h"
#include "ops/run_on_threads.h"

unsigned char ClampToByte(int value)
{
    return ClampedByte(value);
}

int FindNearestLuv(unsigned char red, unsigned char green, unsigned char blue, const LuvColor* paletteLuv,
                   int paletteLuvCount)
{
    LuvColor c;
    RgbToLuv(red, green, blue, c);
    double best = 1e30;
    int index = -1;
    for (int i = 0; i < paletteLuvCount; ++i)
    {
        const double d = LuvDistance(paletteLuv[i], c);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}

namespace {

// From this many pixels on a picture is large: the grid answers its cells
// (the nearest entry of each of their colours found once) rather than
// comparing candidates for each pixel, which would cost more than it saves
// below; and the work is shared between threads.
constexpr size_t kLargeMinPixels = 65536;

std::atomic<unsigned> reductionThreads{0};
thread_local unsigned reductionThreadsHere = 0;
thread_local const std::atomic<bool>* reductionCancelHere = nullptr;

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Shares the rows of a w x h picture out in blocks of some 16,000 pixels:
// each call takes blocks, calling rows(y0, y1) for each, until none is left
// or stop is set. Called on several threads with the same next, it gives
// each block to whichever thread is free.
template <typename Rows>
void TakeRowBlocks(int w, int h, std::atomic<int>& next, const std::atomic<bool>& stop, Rows rows)
{
    const int block = std::max(1, 16384 / w);
    for (int y0 = next.fetch_add(block); y0 < h && !stop; y0 = next.fetch_add(block))
        rows(y0, std::min(h, y0 + block));
}

// How many rows a band of ForEachPixel has at least, so that the error of
// a band's pixels reaches no further than the band below; and at most.
constexpr int kBandRows = 2;
constexpr int kMostBandRows = 6;
static_assert(kFloydSteinbergKernel.rows - 1 <= kBandRows && kStuckiKernel.rows - 1 <= kBandRows,
              "a band's error reaches only the band below");

// Calls step(y, x) for every pixel of a w x h picture on up to `threads`
// threads. Without diffusion (lag 0) in any order; with it, in an order
// that gives the result of the plain row-by-row pass, given the RowLag of
// its kernel. step(y, x) may read the pixels of its row up to x + ahead.
//
// Rows are brought in by prepare(y0, y1) just before they are first
// touched, on the thread that touches them, so that they are still in its
// cache: without diffusion a block of rows before its pixels; with it, a
// band brings in, before its first pixel, its rows that the band above did
// not and the kBandRows rows below it, since its error is the first to
// reach there.
//
// With diffusion each pixel waits for the error of the one before it, and
// finding a palette entry takes long: the processor would mostly wait. So
// the rows of a band are worked on side by side, each `lag` pixels behind
// the one above, which gives independent chains to overlap. Bands go to
// the threads as they come free, each a wavefront behind the band above: a
// band takes its pixels in blocks, and before a block it waits until the
// band above has finished its last row far enough ahead that every
// addition reaching the block's pixels has been made and no write of the
// band above can still touch them (its wide writes reach 2 pixels back,
// this block's 3 forward).
//
// The thread that finishes its band first takes the next, whose band above
// is nearly done, and so stays ahead: it meets a picture's colours first
// and builds their cells, and the other, finding them built and in the
// cache, catches up with it and waits. So a thread that waited before more
// than one block in 8 of a band takes a row more for its next one, and one
// that waited before fewer than one in 32 a row fewer: the rows are shared
// by the threads' speed, which also keeps a thread whose core is slowed (on
// a busy machine) from holding up the other as much.
template <typename Prepare, typename Step>
void ForEachPixel(int w, int h, int lag, int ahead, unsigned threads, const std::atomic<bool>* cancel,
                  const Prepare& prepare, const Step& step)
{
    std::atomic<bool> stop{false};
    if (lag == 0)
    {
        // Each pixel on its own: blocks of rows to whichever thread is free.
        std::atomic<int> next{0};
        RunOnThreads(threads, stop, [&] {
            TakeRowBlocks(w, h, next, stop, [&](int y0, int y1) {
                if (Cancelled(cancel))
                {
                    stop = true;
                    return;
                }
                prepare(y0, y1);
                Step own = step; // a copy of its own, held in registers
                for (int y = y0; y < y1; ++y)
                    for (int x = 0; x < w; ++x)
                        own(y, x);
            });
        });
        return;
    }
    constexpr int kBlock = 64;
    // In a narrower picture a band could start only shortly before the band
    // above ends, and would mostly wait for it.
    if (w < 4 * kBlock)
        threads = 1;
    // Where the band above is at x, it may still write from x - 2 on; this
    // block's pixels below x1 write up to the first byte of x1 + 2 and read
    // up to x1 - 1 + ahead. 32 pixels more (96 bytes) keep the two threads
    // from writing to one cache line at once, which would pass it to and fro.
    const int clear = std::max(5, ahead + 2) + 32;
    // For each band, the pixels of its last row done, each in a cache line
    // of its own: the next band's thread reads it while this one writes.
    struct alignas(64) Progress
    {
        std::atomic<int> pixels{0};
    };
    const std::unique_ptr<Progress[]> progress(new Progress[static_cast<size_t>(h / kBandRows + 1)]);
    std::mutex taking; // for the next band's number and first row
    int nextBand = 0, nextRow = 0;
    RunOnThreads(threads, stop, [&] {
        Step own = step;
        for (int height = kBandRows;;)
        {
            int band = 0, y = 0;
            {
                std::lock_guard<std::mutex> hold(taking);
                if (nextRow >= h || stop)
                    return;
                // The bands below, waiting for this one, see stop and end.
                if (Cancelled(cancel))
                {
                    stop = true;
                    return;
                }
                band = nextBand++;
                y = nextRow;
                nextRow += height;
            }
            const int rows = std::min(height, h - y);
            prepare(band == 0 ? 0 : std::min(h, y + kBandRows), std::min(h, y + rows + kBandRows));
            const int end = w + (rows - 1) * lag;
            int waited = 0; // blocks that had to wait
            for (int x0 = 0; x0 < end; x0 += kBlock)
            {
                const int x1 = std::min(end, x0 + kBlock);
                const int ready = std::min(w, x1 + std::max(lag, clear));
                if (band > 0 && progress[band - 1].pixels.load(std::memory_order_acquire) < ready)
                {
                    // A short wait is spent yielding; a long one (the thread
                    // of the band above is off its core, on a busy machine)
                    // sleeping, so as not to take the core from it.
                    ++waited;
                    for (int waits = 0; progress[band - 1].pixels.load(std::memory_order_acquire) < ready; ++waits)
                    {
                        if (stop)
                            return;
                        if (waits < 64)
                            std::this_thread::yield();
                        else
                            std::this_thread::sleep_for(std::chrono::microseconds(50));
                    }
                }
                for (int x = x0; x < x1; ++x)
                    for (int j = 0; j < rows; ++j)
                    {
                        const int at = x - j * lag;
                        if (at >= 0 && at < w)
                            own(y + j, at);
                    }
                progress[band].pixels.store(std::max(0, x1 - (rows - 1) * lag), std::memory_order_release);
            }
            const int blocks = (end + kBlock - 1) / kBlock;
            if (waited * 8 > blocks)
                height = std::min(kMostBandRows, height + 1);
            else if (waited * 32 < blocks)
                height = std::max(kBandRows, height - 1);
        }
    });
}

// Builds the grid's cells of every colour in the h rows of w pixels at
// `from` (rows fromStride bytes apart), on up to `threads` threads: first
// each thread notes the cells of its rows' colours, then the 16 x 16 x 16
// blocks of colours that hold them go to whichever thread is free. A cell
// is then built once, by one thread that waits for no other, rather than
// by the first pixel that meets it, with the threads taking turns on the
// larger cells its candidates come from. Without diffusion these are all
// the cells the pixels meet; with it, the others are still built as they
// are met.
void BuildCells(const unsigned char* from, size_t fromStride, int w, int h, PaletteGrid& grid, unsigned threads,
                const std::atomic<bool>* cancel)
{
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    constexpr uint32_t kBlocks = 1u << 12;
    std::unique_ptr<std::atomic<uint64_t>[]> needed(new std::atomic<uint64_t>[kBlocks]);
    for (uint32_t block = 0; block < kBlocks; ++block)
        needed[block].store(0, std::memory_order_relaxed);
    std::atomic<bool> stop{false};
    std::atomic<int> next{0};
    RunOnThreads(threads, stop, [&] {
        // A byte for each cell, set without reading it first: a bit would
        // make each pixel wait for the one before when both are in one word.
        std::vector<unsigned char> met(kBlocks * 64, 0);
        TakeRowBlocks(w, h, next, stop, [&](int y0, int y1) {
            if (Cancelled(cancel))
                stop = true;
            for (int y = y0; y < y1 && !stop; ++y)
            {
                const unsigned char* row = from + fromStride * static_cast<size_t>(y);
                for (const unsigned char* p = row; p < row + rowBytes; p += 3)
                    met[PaletteGrid::Cell(p[0], p[1], p[2])] = 1;
            }
        });
        for (uint32_t block = 0; block < kBlocks; ++block)
        {
            uint64_t cells = 0;
            for (uint32_t k = 0; k < 64; ++k)
                cells |= uint64_t{met[block * 64 + k]} << k;
            if (cells)
                needed[block].fetch_or(cells, std::memory_order_relaxed);
        }
    });
    std::atomic<uint32_t> nextBlock{0};
    RunOnThreads(threads, stop, [&] {
        for (uint32_t block = nextBlock++; block < kBlocks && !stop && !Cancelled(cancel); block = nextBlock++)
            grid.BuildBlock(block, needed[block].load(std::memory_order_relaxed));
    });
}

// The diffusion "optimized": the search from the diffused result in
// pixels (w x h, its colours all free entries'), written back there.
bool Search(const unsigned char* source, size_t sourceStride, int w, int h, const std::vector<unsigned char>& entries,
            const uint64_t* exact, unsigned threads, const ReduceControl& control, unsigned char* pixels)
{
    const int count = static_cast<int>(entries.size() / 3);
    // An entry's colour stands for the first free entry of that colour.
    std::unordered_map<uint32_t, int> indexOf;
    for (int i = count - 1; i >= 0; --i)
        indexOf[uint32_t{entries[3 * i]} << 16 | uint32_t{entries[3 * i + 1]} << 8 | entries[3 * i + 2]] = i;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<int> indices(n);
    // A pixel kept exact stays, and so would one that no entry gave.
    std::vector<unsigned char> fixed(n, 0);
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char* p = pixels + 3 * i;
        const auto found = indexOf.find(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        indices[i] = found == indexOf.end() ? 0 : found->second;
        fixed[i] = found == indexOf.end();
        if (exact)
        {
            const unsigned char* o = source + sourceStride * (i / w) + 3 * (i % w);
            const uint32_t key = uint32_t{o[0]} << 16 | uint32_t{o[1]} << 8 | o[2];
            fixed[i] |= exact[key >> 6] >> (key & 63) & 1;
        }
    }
    DitherSearch search;
    search.source = source;
    search.stride = sourceStride;
    search.w = w;
    search.h = h;
    search.entries = entries.data();
    search.count = count;
    search.fixed = fixed.data();
    search.threads = threads;
    search.stop = control.stop;
    search.progress = control.progress;
    if (!SearchDither(search, indices.data()))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!fixed[i])
            std::copy_n(&entries[static_cast<size_t>(indices[i]) * 3], 3, pixels + 3 * i);
    return true;
}

} // namespace

unsigned UsableCores()
{
#ifdef __linux__
    // The set may hold more processors than cpu_set_t has bits: it is asked
    // for with room for more until it fits.
    for (int processors = 1024; processors <= (1 << 20); processors *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(processors);
        const int got = sched_getaffinity(0, bytes, set);
        const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0)
            return static_cast<unsigned>(std::max(1, count));
        if (errno != EINVAL)
            break;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void SetReductionThreads(unsigned threads)
{
    reductionThreads = threads;
}

void SetReductionThreadsHere(unsigned threads)
{
    reductionThreadsHere = threads;
}

void SetReductionCancelHere(const std::atomic<bool>* cancel)
{
    reductionCancelHere = cancel;
}

unsigned ReductionThreads()
{
    const unsigned threads = reductionThreadsHere > 0 ? reductionThreadsHere : reductionThreads.load();
    return threads > 0 ? threads : UsableCores();
}

void DiffuseFloydSteinberg(wxImage& work, int y, int x, int er, int eg, int eb)
{
    work.UnShare(); // the buffer is written directly
    DiffuseAt<kFloydSteinbergKernel>(work.GetData(), work.GetWidth(), work.GetHeight(), y, x, er, eg, eb);
}

void DiffuseStucki(wxImage& work, int y, int x, int er, int eg, int eb)
{
    work.UnShare();
    DiffuseAt<kStuckiKernel>(work.GetData(), work.GetWidth(), work.GetHeight(), y, x, er, eg, eb);
}

wxImage ReduceColors(const wxImage& picture, const GamePalette& palette, const ReduceSettings& settings, int marginX,
                     int marginY, const ReduceControl& control)
{
    if (!palette.IsOk() || !picture.IsOk())
        return wxImage();
    const bool matchLuv = settings.matching == kMatchLuv;
    const bool matchLab = settings.matching == kMatchLab;
    const int amount = settings.DitherAmountInRange();
    const bool optimize = amount > 0 && settings.dither == kDitherOptimized;
    // The search starts from the fine diffusion's result.
    const DitherMethod ditherMethod = amount == 0 ? kDitherNone : optimize ? kDitherFine : settings.dither;

    // Only the free entries take part: the reduction is that to a palette
    // without the reserved ones.
    std::vector<unsigned char> entries;
    std::vector<LuvColor> entriesLuv;
    std::vector<LabColor> entriesLab;
    for (int i = 0; i < palette.Count(); ++i)
        if (!palette.IsReserved(i))
        {
            entries.insert(entries.end(), {palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i]});
            entriesLuv.push_back(palette.luv[i]);
            if (matchLab)
            {
                entriesLab.emplace_back();
                RgbToLab(palette.colors.red[i], palette.colors.green[i], palette.colors.blue[i], entriesLab.back());
            }
        }
    const int entryCount = static_cast<int>(entriesLuv.size());
    if (entryCount == 0)
        return wxImage();
    const LuvColor* const paletteLuv = entriesLuv.data();

    const int pictureWidth = picture.GetWidth();
    const int pictureHeight = picture.GetHeight();
    const int w = pictureWidth - 2 * marginX;
    const int h = pictureHeight - 2 * marginY;
    // Margins left over from a picture that has since been undone can leave
    // nothing inside; there is then nothing to reduce.
    if (marginX < 0 || marginY < 0 || w <= 0 || h <= 0)
        return wxImage();

    // The inner rectangle is copied into the result's own buffer and reduced
    // there, a few rows at a time as the pixels come to them (see
    // ForEachPixel): a pixel is read once, before its palette colour replaces
    // it, and the error goes only to pixels not yet read.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    unsigned char* const pixels = static_cast<unsigned char*>(NewLargeBuffer(rowBytes * h));
    if (!pixels)
        return wxImage();
    wxImage result;
    if (!result.Create(w, h, pixels)) // the image frees the buffer
    {
        std::free(pixels);
        return wxImage();
    }
    const unsigned char* const source = picture.GetData();
    const unsigned char* const inner = source + (static_cast<size_t>(marginY) * pictureWidth + marginX) * 3;
    const size_t sourceStride = static_cast<size_t>(pictureWidth) * 3;

    // Keeping exact colours: one bit for each 24-bit colour, set for the
    // free entries' colours (2 MB, of which only the entries' pages are
    // touched).
    std::vector<uint64_t> exactColours;
    if (settings.keepExact)
    {
        exactColours.assign(size_t{1} << 18, 0);
        for (size_t i = 0; i < entriesLuv.size(); ++i)
        {
            const uint32_t key =
                uint32_t{entries[i * 3]} << 16 | uint32_t{entries[i * 3 + 1]} << 8 | entries[i * 3 + 2];
            exactColours[key >> 6] |= uint64_t{1} << (key & 63);
        }
    }
    const uint64_t* const exact = exactColours.empty() ? nullptr : exactColours.data();

    // A game palette has at most 256 entries, as many as the grid takes.
    const bool large = static_cast<size_t>(w) * static_cast<size_t>(h) >= kLargeMinPixels;
    // Ordered dithering asks for many colours of each pixel, on several
    // threads even in a small picture: its grid answers cells.
    const bool ordered = ditherMethod == kDitherOrdered;
    PaletteGrid grid(entries.data(), matchLuv ? paletteLuv : nullptr, entryCount, large || ordered,
                     matchLab ? entriesLab.data() : nullptr);
    PaletteGrid* const finder = &grid; // the step below holds it by value
    unsigned char* const in = pixels;
    unsigned char* const out = pixels;
    const unsigned char* const colours = entries.data();
    // In a large picture, whose tables do not stay in the cache, how far
    // ahead of a pixel its colour's lookup is prepared: the record's cell
    // asked for 2 * kAhead pixels before, the answer kAhead (by the colour
    // the pixel has then, which diffusion may still change).
    constexpr int kAhead = 8;
    // Threads share the grid only when it answers cells.
    const unsigned threads = large ? ReductionThreads() : 1;
    // The helpers do not share this thread's own settings: the flag goes
    // with the work.
    const std::atomic<bool>* const cancel = control.stop ? control.stop : reductionCancelHere;
    if (large)
        BuildCells(inner, sourceStride, w, h, grid, threads, cancel);

    // The reduced inner rectangle makes the result: the search of the
    // diffusion "optimized" goes on from it, then a unit picture gets its
    // border back and the palette is attached.
    auto finish = [&]() -> wxImage {
        if (Cancelled(cancel))
            return wxImage();
        if (optimize && !Search(inner, sourceStride, w, h, entries, exact, threads,
                                ReduceControl{cancel, control.progress}, pixels))
            return wxImage();

        // A unit picture gets its border back, turned a quarter turn or not.
        if ((pictureWidth == kStandardWidth && pictureHeight == kStandardHeight) ||
            (pictureWidth == kStandardHeight && pictureHeight == kStandardWidth))
        {
            auto white = [&](int x, int y) {
                return result.GetRed(x, y) == 255 && result.GetGreen(x, y) == 255 && result.GetBlue(x, y) == 255;
            };
            const unsigned char grey =
                white(0, 0) && white(w - 1, 0) && white(0, h - 1) && white(w - 1, h - 1) ? 255 : 0;
            unsigned char border[3] = {grey, grey, grey};
            // A border on a reserved entry would fail the unit's check: it takes
            // the free entry nearest to it. One the palette lacks stays as it
            // is, for the check to show.
            const int same = palette.ExactIndex(grey, grey, grey);
            if (same >= 0 && palette.IsReserved(same))
            {
                const int index = grid.Find(grey, grey, grey);
                if (index >= 0 && index < entryCount)
                    std::memcpy(border, &entries[static_cast<size_t>(index) * 3], 3);
            }
            result.Resize(wxSize(pictureWidth, pictureHeight), wxPoint(marginX, marginY), border[0], border[1],
                          border[2]);
        }
        result.SetPalette(palette.ToPalette());
        return result;
    };

    const LinearReduction linear{inner, sourceStride, w, h, pixels, entries.data(), entryCount, exact, amount};
    std::unique_ptr<OvershootAnswers> overshoot;
    if (ditherMethod == kDitherFine && matchLab)
        overshoot = std::make_unique<OvershootAnswers>(entriesLab.data(), entryCount);
    if (ditherMethod == kDitherFine && !large)
        DiffuseFineBands(linear, grid, overshoot.get(), h, 0, 1);
    else if (ditherMethod == kDitherFine)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> next{0};
        const int bands = (h + kFineBandRows - 1) / kFineBandRows;
        RunOnThreads(threads, stop, [&] {
            for (int b = next.fetch_add(kFineBandsTogether); b < bands && !stop && !Cancelled(cancel);
                 b = next.fetch_add(kFineBandsTogether))
                DiffuseFineBands(linear, grid, overshoot.get(), kFineBandRows, b, kFineBandsTogether);
        });
    }
    else if (ordered)
    {
        const OrderedDither dither(linear);
        auto readInPlace = [](int, int) {}; // the pixels are read from the picture itself
        ForEachPixel(w, h, 0, 0, threads, cancel, readInPlace, [&](int y, int x) { dither.Pixel(grid, y, x); });
    }
    if (ditherMethod == kDitherFine || ordered)
        return finish();

    // One pixel: its palette colour replaces it, and its error goes on.
    // Inlined, as the plain loop was: a call per pixel costs much here. What
    // it reads it holds by value, so that a thread's copy keeps it in
    // registers: through references it would be read again after every
    // byte written, which might have changed it.
    auto step = [=](int y, int x) PICTORN_ALWAYS_INLINE {
        const size_t at = (static_cast<size_t>(y) * w + x) * 3;
        if (exact)
        {
            // The pixel's own colour, before any error reached it.
            const unsigned char* o = source + (static_cast<size_t>(y + marginY) * pictureWidth + marginX + x) * 3;
            const uint32_t key = uint32_t{o[0]} << 16 | uint32_t{o[1]} << 8 | o[2];
            if (exact[key >> 6] >> (key & 63) & 1)
            {
                out[at] = o[0];
                out[at + 1] = o[1];
                out[at + 2] = o[2];
                return;
            }
        }
        const unsigned char r = in[at], g = in[at + 1], b = in[at + 2];
        if (large && x + 2 * kAhead < w)
        {
            const unsigned char* later = in + at + 3 * kAhead;
            finder->PrefetchAnswer(later[0], later[1], later[2]);
            later += 3 * kAhead;
            finder->PrefetchRecord(later[0], later[1], later[2]);
        }
        const int index = finder->Find(r, g, b);
        unsigned char pr = 0, pg = 0, pb = 0;
        if (index >= 0 && index < entryCount)
        {
            pr = colours[static_cast<size_t>(index) * 3];
            pg = colours[static_cast<size_t>(index) * 3 + 1];
            pb = colours[static_cast<size_t>(index) * 3 + 2];
        }
        out[at] = pr;
        out[at + 1] = pg;
        out[at + 2] = pb;
        // An error of 0 spreads nothing; it is not tested for, since
        // whether a pixel has one cannot be foreseen.
        int er = r - pr, eg = g - pg, eb = b - pb;
        if (amount < 100)
        {
            er = er * amount / 100;
            eg = eg * amount / 100;
            eb = eb * amount / 100;
        }
        if (ditherMethod == kDitherFloydSteinberg)
            Diffuse<kFloydSteinbergKernel>(in, w, h, y, x, er, eg, eb);
        else if (ditherMethod == kDitherStucki)
            Diffuse<kStuckiKernel>(in, w, h, y, x, er, eg, eb);
    };

    const int lag = ditherMethod == kDitherStucki           ? RowLag(kStuckiKernel)
                    : ditherMethod == kDitherFloydSteinberg ? RowLag(kFloydSteinbergKernel)
                                                            : 0;
    auto copyRows = [=](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(pixels + rowBytes * y, inner + sourceStride * y, rowBytes);
    };
    ForEachPixel(w, h, lag, 2 * kAhead, threads, cancel, copyRows, step);
    return finish();
}
