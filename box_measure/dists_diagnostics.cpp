// Inspection of a sorted list of plane-normal coordinates such as dists:
// histogram window, text dump as heights below the top face, tail trimming.
#include <cmath>
#include <iostream>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "box_measure/box_measurer.h"
#include "box_measure/dists_histogram.h"
#include "file_io/replace_file.h"
#include "geometry/minmax_stretch.h"

namespace {

constexpr int kHistogramBins = 10;
constexpr int kCanvasRows = 400;
constexpr int kCanvasCols = 512;
constexpr float kTailJumpMm = 50.0f;

// The bins min-max normalised onto 0 .. kCanvasRows, each with one fused
// multiply-add: the library's normalisation rounds differently from one
// processor to another.
void stretch_bins(cv::Mat& hist) {
    double lowest = 0, highest = 0;
    cv::minMaxIdx(hist, &lowest, &highest);
    const geom::MinMaxStretch s = geom::minmax_stretch(lowest, highest, kCanvasRows);
    for (auto bin = hist.begin<float>(); bin != hist.end<float>(); ++bin) {
        *bin = std::fma(*bin, s.scale, s.shift);
    }
}

}  // namespace

namespace boxm {

bool draw_dists_histogram(const std::vector<float>& dists, cv::Mat& canvas) {
    if (dists.empty() || !(dists.front() < dists.back())) return false;

    const cv::Mat values = cv::Mat(dists, false).reshape(1, 1);
    const float range[] = {dists.front(), dists.back()};
    const float* ranges[] = {range};
    const int bins = kHistogramBins;
    cv::Mat hist;
    cv::calcHist(&values, 1, nullptr, cv::Mat(), hist, 1, &bins, ranges, true, false);
    stretch_bins(hist);

    canvas = cv::Mat(kCanvasRows, kCanvasCols, CV_8UC3, cv::Scalar(255, 255, 255));
    const int bin_width = cvRound(static_cast<double>(kCanvasCols) / kHistogramBins);
    for (int j = 1; j < kHistogramBins; ++j) {
        cv::line(canvas,
                 cv::Point(bin_width * (j - 1), kCanvasRows - cvRound(hist.at<float>(j - 1))),
                 cv::Point(bin_width * j, kCanvasRows - cvRound(hist.at<float>(j))),
                 cv::Scalar(0, 0, 255), 2, cv::LINE_8);
    }
    return true;
}

}  // namespace boxm

bool BoxMeasurer::show_dists_histogram(const std::vector<float>& dists) {
    cv::Mat canvas;
    if (boxm::draw_dists_histogram(dists, canvas)) cv::imshow("Histogram", canvas);
    return true;
}

bool BoxMeasurer::save_dists(const std::vector<float>& dists) {
    std::ostringstream text;
    for (const float v : dists) text << v + plane.d << '\n';
    // Replaced only when complete, so a failed write keeps the earlier list.
    const std::string content = text.str();
    if (file_io::replace_file("dists12.txt", content.data(), content.size())) {
        std::cerr << "无法打开文件！" << std::endl;
        return true;
    }
    std::cout << "数据已成功保存到dists.txt文件中。" << std::endl;
    return true;
}

bool BoxMeasurer::trim_dists(std::vector<float>& dists) {
    const size_t n = dists.size();
    if (n <= 100) return true;
    const size_t start = static_cast<size_t>(n * 0.2);
    const size_t step = static_cast<size_t>(n * 0.01);
    for (size_t i = start; i < n - step; i += step) {
        if (dists[i + step] - dists[i] > kTailJumpMm) {
            dists.erase(dists.begin() + static_cast<std::ptrdiff_t>(i + step), dists.end());
            return true;
        }
    }
    return true;
}
