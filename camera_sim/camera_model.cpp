/*
 * Derives the pinhole intrinsics for one image size by scaling the 640x480 values with the width
 * ratio.
 */
#include "camera_sim/camera_model.h"

namespace qvsim {

PinholeIntrinsics intrinsics_for_size(const PinholeIntrinsics& base, int width, int height) {
    const float scale = static_cast<float>(width) / static_cast<float>(kBaseWidth);
    // For 1280x720: scale 2, scaled height 960, so (960 - 720) / 2 = 120 rows are cropped above
    // the frame and cy moves up by 120.
    const float cropped_rows =
        (static_cast<float>(kBaseHeight) * scale - static_cast<float>(height)) * 0.5f;
    PinholeIntrinsics out;
    out.fx = base.fx * scale;
    out.fy = base.fy * scale;
    out.cx = base.cx * scale;
    out.cy = base.cy * scale - cropped_rows;
    return out;
}

}  // namespace qvsim
