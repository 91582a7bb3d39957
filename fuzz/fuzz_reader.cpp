// libFuzzer target: the whole IFF decoder, from the first byte of a file
// (an animation to its first and its last frame).
#include <cstddef>
#include <cstdint>

#include "iff/ilbm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Any small file may describe a picture of the full 2^26 pixels, which
    // takes seconds to fill under the sanitizers; a smaller bound keeps the
    // fuzzer exploring instead of timing out on size alone.
    lbm::DecodeOptions options;
    options.maxPixels = uint64_t(1) << 20;
    // An animation is built to its last frame too, through all its deltas.
    const int frames = lbm::count_lbm_frames(data, size);
    for (int frame : {0, frames - 1})
    {
        if (frame < 0 || (frame == frames - 1 && frame == 0))
            continue;
        options.frame = frame;
        lbm::DecodeResult result = lbm::decode_lbm(data, size, options);
        // Touch the picture so a wrong size shows up as an overflow here.
        if (result.ok && result.picture.pixels)
        {
            const size_t bytes = size_t(result.picture.width) * size_t(result.picture.height) * 3;
            volatile uint8_t sink = 0;
            if (bytes)
                sink = sink + result.picture.pixels[0] + result.picture.pixels[bytes - 1];
        }
    }
    return 0;
}
