// Small helpers that the detection steps share: reading the frame, the side
// bands of the image and the area of a box. Internal to the person counter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "person_counter/interface_impl.h"
#include "person_counter/profile.h"

namespace frame_geometry {

inline bool inside_image(int row, int col) {
    return row >= 0 && row < profile::kHeight && col >= 0 && col < profile::kWidth;
}

// Sample at (row, col); the caller keeps (row, col) inside the image.
inline unsigned short sample(const unsigned short* depth, int row, int col) {
    return depth[row * profile::kWidth + col];
}

// Centre columns left or right of the central band.
inline bool in_side_band(int col) {
    return col < profile::kCentralFirst || col > profile::kCentralLast;
}

inline bool in_central_band(int col) {
    return col >= profile::kCentralFirst && col <= profile::kCentralLast;
}

inline int area(const InterfaceImpl::Rect& r) { return r.height * r.width; }

// Keeps a row index usable for per-row tables.
inline int clamp_row(int row) {
    return row < 0 ? 0 : (row > profile::kLastRow ? profile::kLastRow : row);
}

// Steepness weight k(r) of image row r: grows below the principal row cy,
// where the camera sees the sides of heads. A focal length of 0 or below,
// which no camera reports, falls back to the built-in one instead of dividing
// by it.
inline int perspective_factor(int r, int fy, int cy) {
    if (fy <= 0) fy = profile::kLibraryFy;
    const std::int64_t offset = std::max<std::int64_t>(std::int64_t{r} - cy, fy / 6);
    const std::int64_t k = std::llabs(offset) * 100 / fy;
    return static_cast<int>(std::min<std::int64_t>(k, INT32_MAX));
}

}  // namespace frame_geometry
