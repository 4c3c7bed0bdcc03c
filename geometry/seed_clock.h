// Calendar time in whole seconds, the seed of the measurers' random draws.
// Tests may replace the source to make the draws repeatable.
#pragma once

#include <cstdint>

namespace geom {

using SecondsSource = int64_t (*)();

int64_t seed_seconds();
// nullptr restores the calendar clock.
void set_seed_seconds_source(SecondsSource source);

}  // namespace geom
