/*
 * Hands out whole calendar seconds through a replaceable function pointer, falling back to
 * std::time when given null.
 */
#include "geometry/seed_clock.h"

#include <ctime>

namespace geom {
namespace {

int64_t calendar_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

SecondsSource current_source = calendar_seconds;

}  // namespace

int64_t seed_seconds() { return current_source(); }

void set_seed_seconds_source(SecondsSource source) {
    current_source = source ? source : calendar_seconds;
}

}  // namespace geom
