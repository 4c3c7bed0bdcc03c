// The histogram window; needs a display (run under xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <opencv2/highgui.hpp>
#include <vector>

#include "box_measure/box_measurer.h"

namespace {

// An unset or empty DISPLAY counts as no display, so the window tests are skipped instead of
// failing when they try to open a window.
bool has_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

// The 200 distinct values from 1000 to 1199 give the list a spread to plot. cv::waitKey(1) lets
// the window system process events before the property of the Histogram window is read.
TEST(ShowDistsHistogram, ShowsTheWindowNamedHistogram) {
    if (!has_display()) GTEST_SKIP() << "no display";
    BoxMeasurer m;
    std::vector<float> list(200);
    for (int i = 0; i < 200; ++i) list[i] = 1000.0f + i;
    EXPECT_TRUE(m.show_dists_histogram(list));
    cv::waitKey(1);
    EXPECT_GE(cv::getWindowProperty("Histogram", cv::WND_PROP_AUTOSIZE), 0.0);
    cv::destroyAllWindows();
}

// Both an empty list and a list of equal values still return true, but neither may open the
// Histogram window, so its property query stays negative.
TEST(ShowDistsHistogram, EmptyOrFlatListShowsNothing) {
    if (!has_display()) GTEST_SKIP() << "no display";
    cv::namedWindow("other");  // the window system must be up to be asked
    BoxMeasurer m;
    EXPECT_TRUE(m.show_dists_histogram({}));
    EXPECT_TRUE(m.show_dists_histogram({4.0f, 4.0f}));
    cv::waitKey(1);
    EXPECT_LT(cv::getWindowProperty("Histogram", cv::WND_PROP_AUTOSIZE), 0.0);
    cv::destroyAllWindows();
}

}  // namespace
