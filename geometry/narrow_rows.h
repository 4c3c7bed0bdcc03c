// An inner row of the frame preparation in 16-bit vector lanes, for rows
// whose five-row window holds only samples below 2048 mm: the common case of
// a camera a metre or so above the floor. Internal to geometry/: the frame
// preparation (prepared_frame.cpp) chooses it row by row and otherwise runs
// the general rows of geometry/depth_rows.h, which give the same values.
// It exists only where the hand-written AVX2 paths do (pixel_loops.h).
#pragma once

#include <cstdint>

#include "geometry/pixel_loops.h"

#if GEOM_AVX2_PATHS
namespace geom {
namespace narrow {

// Every sample of a narrow row's window lies below this.
constexpr uint16_t kSampleLimit = 2048;

// The narrowest frame a narrow row takes.
constexpr int kMinWidth = 32;

// Scratch values (int16) a narrow row of `width` samples needs.
inline int scratch_size(int width) { return 3 * (width + 8); }

// Whether the processor has AVX2, which a narrow row needs.
bool available();

// The largest sample of a row (AVX2).
uint16_t row_max(const uint16_t* row, int width);

// Row y (0 < y < height - 1) of the gradient and of the spike-filtered frame,
// as rows::vertical_kernels<true>, rows::gradient_across and
// rows::spike_from_columns(.., 3, ..) give them, from the rows y - 2 .. y + 2
// (r0 and r4 mirrored at the frame's edge as there). Needs AVX2, width >=
// kMinWidth and every sample of the five rows below kSampleLimit. lowest and
// highest take in the filtered row's samples.
void inner_row(const uint16_t* r0, const uint16_t* r1, const uint16_t* r2, const uint16_t* r3,
               const uint16_t* r4, int width, int16_t* scratch, int16_t* gradient,
               uint16_t* filtered, uint16_t& lowest, uint16_t& highest);

}  // namespace narrow
}  // namespace geom
#endif
