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
    filtered.create(height, width, CV_16UC1);
    for (int k = 0; k < height; ++k) {
        const int r0 = k > 0 ? k - 1 : 0;
        const int r1 = k + 1 < height ? k + 1 : height - 1;
        uint16_t* out = filtered.ptr<uint16_t>(k);
        for (int l = 0; l < width; ++l) {
            const int c0 = l > 0 ? l - 1 : 0;
            const int c1 = l + 1 < width ? l + 1 : width - 1;
            int sum = 0;
            for (int r = r0; r <= r1; ++r) {
                const uint16_t* row = depth + static_cast<size_t>(r) * width;
                for (int c = c0; c <= c1; ++c) sum += row[c];
            }
            const int count = (r1 - r0 + 1) * (c1 - c0 + 1);
            const int mean = sum / count;
            const uint16_t sample = depth[static_cast<size_t>(k) * width + l];
            out[l] = sample > mean + 300 ? 0 : sample;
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
