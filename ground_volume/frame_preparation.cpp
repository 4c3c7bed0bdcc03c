// Per-frame preparation: the kept depth copy, the grey view of the
// spike-filtered frame, and every pixel back-projected to a camera-space point.
#include <opencv2/core.hpp>

#include "geometry/depth_frame.h"
#include "ground_volume/volume_measurer.h"

// No console colour command is issued: it means nothing on a Linux terminal,
// and a shell spawned for it on every frame would only print an error.
bool VolumeMeasurer::prepare_depth_frame(const uint16_t* depth) {
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
    depth_data.assign(depth, depth + samples);
    display_image.release();

    // The filter only shapes the view; every stage reads depth_data.
    cv::Mat filtered;
    geom::spike_filter(depth, width, height, filtered);
    geom::minmax_gray_view(filtered, display_image);
    return true;
}

bool VolumeMeasurer::depth_to_points() {
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (depth_data.size() < samples) {
        all_points.clear();
        return true;
    }
    geom::back_project(depth_data.data(), width, height, intrinsics, all_points);
    return true;
}
