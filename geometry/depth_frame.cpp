#include "geometry/depth_frame.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace geom {

void depth_gradient(const uint16_t* depth, int width, int height, cv::Mat& gradient) {
    const cv::Mat frame(height, width, CV_16UC1, const_cast<uint16_t*>(depth));
    cv::Mat dx, dy;
    cv::Sobel(frame, dx, CV_16S, 1, 0, 5, 1, 0, cv::BORDER_DEFAULT);
    cv::Sobel(frame, dy, CV_16S, 0, 1, 5, 1, 0, cv::BORDER_DEFAULT);
    cv::absdiff(dx, cv::Scalar::all(0), dx);
    cv::absdiff(dy, cv::Scalar::all(0), dy);
    cv::add(dx, dy, gradient);  // saturates at 32767
}

void spike_filter(const uint16_t* depth, int width, int height, cv::Mat& filtered) {
    const cv::Mat frame(height, width, CV_16UC1, const_cast<uint16_t*>(depth));
    // Zero padding leaves each block sum to the samples inside the frame.
    cv::Mat sums;
    cv::boxFilter(frame, sums, CV_32S, cv::Size(3, 3), cv::Point(-1, -1), false,
                  cv::BORDER_CONSTANT);
    filtered.create(height, width, CV_16UC1);
    for (int k = 0; k < height; ++k) {
        const int rows_in = 1 + (k > 0) + (k + 1 < height);
        const uint16_t* in = frame.ptr<uint16_t>(k);
        const int32_t* sum = sums.ptr<int32_t>(k);
        uint16_t* out = filtered.ptr<uint16_t>(k);
        for (int l = 0; l < width; ++l) {
            const int count = rows_in * (1 + (l > 0) + (l + 1 < width));
            // sample > sum / count + 300 with the mean truncated is, for an
            // integer sample, the same as (sample - 300) * count > sum.
            const bool spike = (static_cast<int>(in[l]) - 300) * count > sum[l];
            out[l] = spike ? 0 : in[l];
        }
    }
}

void minmax_gray_view(const cv::Mat& depth16, cv::Mat& view) {
    cv::Mat stretched;
    cv::normalize(depth16, stretched, 0, 255, cv::NORM_MINMAX, -1, cv::noArray());
    cv::convertScaleAbs(stretched, view, 1, 0);
    cv::cvtColor(view, view, cv::COLOR_GRAY2BGR);
}

float focal_reciprocal(float f) {
    if (f == 0.0f || !std::isfinite(f)) return 0.0f;
    return static_cast<float>(1.0 / f);
}

void back_project(const uint16_t* depth, int width, int height, const CameraIntrinsics& in,
                  std::vector<Eigen::Vector3f>& points) {
    points.clear();
    const float ifx = focal_reciprocal(in.fx);
    const float ify = focal_reciprocal(in.fy);
    for (int v = 0; v < height; ++v) {
        const float dv = static_cast<float>(v) - in.cy;
        const uint16_t* row = depth + static_cast<size_t>(v) * width;
        for (int u = 0; u < width; ++u) {
            const float z = static_cast<float>(row[u]);
            const float x = (z * (static_cast<float>(u) - in.cx)) * ifx;
            const float y = (z * dv) * ify;
            points.emplace_back(x, y, z);
        }
    }
}

}  // namespace geom
