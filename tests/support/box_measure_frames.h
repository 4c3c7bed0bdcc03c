// Frames and measurer set-ups for the box measurer's stage tests; rendered
// scenes are in box_height_scene.h.
#pragma once

#include <cstdint>
#include <vector>

#include "box_measure/box_measurer.h"

namespace boxframes {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A 640x480 frame with every sample set to value.
std::vector<uint16_t> flat_frame(uint16_t value);

// The centre window the measurement starts from: rows 225 to 255, columns
// 305 to 335 of the 640x480 frame.
void set_center_window(BoxMeasurer& m);

// Fills all_points directly: every pixel at depth z on a plane z = depth
// (through the measurer's intrinsics), zero elsewhere when depth is 0.
void fill_flat_points(BoxMeasurer& m, float depth);

}  // namespace boxframes
