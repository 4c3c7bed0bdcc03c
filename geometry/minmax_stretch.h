// The scale and shift of a min-max normalisation, shared by the grey views
// and the distance histogram.
#pragma once

#include <cfloat>

namespace geom {

// Stretches [lowest, highest] onto [0, top]: scale and shift formed in double
// as the library's min-max normalisation forms them, then held in single
// precision as its conversion holds them. A range of at most DBL_EPSILON
// gets scale 0, so every value maps to 0. A value v becomes
// std::fma(v, scale, shift): one fused multiply-add, on every processor.
struct MinMaxStretch {
    float scale;
    float shift;
};

inline MinMaxStretch minmax_stretch(double lowest, double highest, double top) {
    const double range = highest - lowest;
    const double scale = top * (range > DBL_EPSILON ? 1.0 / range : 0.0);
    const double shift = 0.0 - lowest * scale;
    return {static_cast<float>(scale), static_cast<float>(shift)};
}

}  // namespace geom
