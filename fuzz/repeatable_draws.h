// The measurers seed their random draws from the clock; a harness seeds them
// from its input instead, so a failing input fails again when replayed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/seed_clock.h"

namespace fuzz {

inline int64_t& draw_seed() {
    static int64_t seed = 0;
    return seed;
}

// FNV-1a of the input becomes the "seconds" every draw is seeded with.
inline void seed_draws_from(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    draw_seed() = hash;
    geom::set_seed_seconds_source([] { return draw_seed(); });
}

}  // namespace fuzz
