// Helpers the harnesses share: quiet console streams, a loud failure, and a
// depth-frame generator that turns a few input bytes into a whole frame.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "geometry/measure_records.h"

namespace fuzz {

// Sends the measurers' console lines to /dev/null so the fuzzer's own status
// lines stay readable; sanitizer reports still reach the real stderr.
// FUZZ_VERBOSE in the environment keeps them, to see what an input does.
void silence_console();

// Prints `what` to the real stderr and aborts, which the fuzzer records as a
// crash with the input that caused it.
[[noreturn]] void fail(const char* what);

// Fills width x height samples from the input: a base picture (constant,
// rendered box scene, noise or a tilted plane), then a list of patches
// (blocks, head-like bumps, holes, noise, raw bytes). Consumes only what it
// needs, so later fields of the input stay meaningful.
void synthesise_depth(FuzzedDataProvider& in, int width, int height, uint16_t* out);

// Moves the head-like bumps of a frame sequence: fills `out` for frame
// `index` from a description read once by `FrameMotion::read`.
struct FrameMotion {
    struct Bump {
        int row;
        int col;
        int row_step;  // per frame
        int col_step;
        int radius;
        int depth;  // at the centre
    };
    uint16_t floor_depth = 0;
    int noise = 0;
    uint32_t seed = 0;
    std::vector<Bump> bumps;

    void read(FuzzedDataProvider& in);
    void render(int width, int height, int index, uint16_t* out) const;
};

// A float from the input: mostly in [lo, hi], sometimes any bit pattern
// (zero, negative, huge, infinite, NaN).
float any_float(FuzzedDataProvider& in, float lo, float hi);

// Replaces one of the four values with an odd one (zero, negative, tiny,
// huge, infinite, NaN), so frames the measurer can otherwise measure meet
// odd optics.
void make_one_odd(FuzzedDataProvider& in, CameraIntrinsics& k);

}  // namespace fuzz
