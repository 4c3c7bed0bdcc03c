// One row of a grey view of 16-bit samples: the frame preparation's two
// views, minmax_gray_view and minmax_gray_levels write their rows through
// it. Internal to geometry/.
#pragma once

#include <cstdint>

#include "geometry/depth_rows.h"

namespace geom {

// The grey levels alone of in[0 .. width) under the stretch, as
// rows::gray_levels_row forms them.
void gray_levels(const uint16_t* in, int width, rows::GrayStretch stretch, uint8_t* levels);

// The grey levels of in[0 .. width) under the stretch (rows::gray_levels_row:
// every sample must lie within the range the stretch was formed from),
// written as BGR to out and, when second is not null, to second as well.
// levels is a scratch row of width bytes. in may lie within out's own
// bytes: every level is formed before the first byte of out is written.
void gray_view_row(const uint16_t* in, int width, rows::GrayStretch stretch, uint8_t* levels,
                   uint8_t* out, uint8_t* second);

}  // namespace geom
