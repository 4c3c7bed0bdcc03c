// The simulated optics: one pinhole per image size. The depth sensor's
// intrinsics are given for 640x480; other sizes scale them. The colour camera
// sits at the same centre with the same horizontal field of view and square
// pixels; a wide frame (1280x720) is the centre band of the 4:3 picture.
#pragma once

#include "camera_sim/scene.h"

namespace qvsim {

constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;

PinholeIntrinsics intrinsics_for_size(const PinholeIntrinsics& base, int width, int height);

}  // namespace qvsim
