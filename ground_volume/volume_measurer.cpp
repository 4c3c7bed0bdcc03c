// Construction with the built-in 320x240 intrinsics, and the per-frame driver
// that calibrates the floor first and measures once it is calibrated.
#include "ground_volume/volume_measurer.h"

VolumeMeasurer::VolumeMeasurer()
    : width(320),
      height(240),
      intrinsics{173.59781f, 173.63875f, 160.30678f, 115.420044f},
      pixel_factor(200.0),
      volume(0.0),
      calibrated(false),
      plane{Eigen::Vector3f::Zero(), 0.0f},
      prev_plane{Eigen::Vector3f::Zero(), 0.0f} {}

VolumeMeasurer::~VolumeMeasurer() = default;

bool VolumeMeasurer::process_frame(const uint16_t* depth, cv::Mat* out) {
    if (depth == nullptr || out == nullptr) return false;
    prepare_depth_frame(depth);
    *out = display_image.clone();
    depth_to_points();
    // The mode is read once, so the frame that completes calibration still
    // returns the calibrating view.
    if (!calibrated) {
        if (!select_points_by_center()) return false;
        if (!calibrate_ground()) return false;
    } else {
        if (!measure_volume()) return false;
    }
    *out = display_image.clone();
    return true;
}
