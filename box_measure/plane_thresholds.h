// Distances of the top-face refinement, derived from the mean inlier
// distance of the latest RANSAC plane fit (mm).
#pragma once

#include <algorithm>

namespace boxplane {

// Selection distance for the whole-frame pick of samples near the plane.
inline int selection_threshold(float mean_dist) {
    return static_cast<int>(std::max(25.0, 3.5 * mean_dist));
}

// Inlier distance of the refitting RANSAC passes.
inline float refit_threshold(float mean_dist) {
    return static_cast<float>(std::max(20.0, 2.5 * mean_dist));
}

}  // namespace boxplane
