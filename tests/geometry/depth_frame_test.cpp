// The per-frame passes of geometry/depth_frame against the library calls
// they stand for, sample for sample, on frames of any content and size, and
// the whole preparation in one read against the same calls one after another.
#include "geometry/depth_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "box_measure/box_measurer.h"
#include "geometry/depth_rows.h"
#include "geometry/prepared_frame.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/box_measure_frames.h"
#include "tests/support/grey_reference.h"

namespace {

struct FrameCase {
    const char* name;
    int width, height;
    // 0 random over the full range, 1 random near 1000, 2 extremes only;
    // below 2048 (where the preparation takes 16-bit lanes): 3 random, 4
    // random with a few rows that reach 2048 or 65535, 5 extremes only; 6
    // 0 or 2048 (just too high for them) at random; 7 8x8 squares of 0 and
    // 2047.
    int content;
};

// Every kind draws from a cv::RNG seeded with seed, so equal seeds give equal frames; uniform's
// upper bound is exclusive, so kind 0 spans 0 to 65535.
std::vector<uint16_t> frame_of(const FrameCase& c, uint64_t seed) {
    cv::RNG rng(seed);
    std::vector<uint16_t> frame(static_cast<size_t>(c.width) * c.height);
    for (uint16_t& v : frame) {
        if (c.content == 0) v = static_cast<uint16_t>(rng.uniform(0, 65536));
        if (c.content == 1)
            v = static_cast<uint16_t>(rng.uniform(0, 50) ? rng.uniform(900, 1100) : 0);
        if (c.content == 2) v = rng.uniform(0, 2) ? 65535 : 0;
        if (c.content == 3 || c.content == 4) v = static_cast<uint16_t>(rng.uniform(0, 2048));
        if (c.content == 5) v = rng.uniform(0, 2) ? 2047 : 0;
    }
    // Kinds 6 and 7 overwrite the whole frame after the first loop has left it at zero.
    if (c.content == 6) {
        for (uint16_t& v : frame) v = rng.uniform(0, 2) ? 2048 : 0;
    }
    if (c.content == 7) {
        for (int r = 0; r < c.height; ++r) {
            for (int l = 0; l < c.width; ++l) {
                frame[static_cast<size_t>(r) * c.width + l] = (r / 8 + l / 8) % 2 ? 2047 : 0;
            }
        }
    }
    // Runs after the random fill: one random column in every 17th row from row 3 is set to 2048 in
    // odd rows and 65535 in even ones.
    if (c.content == 4) {
        for (int r = 3; r < c.height; r += 17) {
            frame[static_cast<size_t>(r) * c.width + rng.uniform(0, c.width)] =
                r % 2 ? 2048 : 65535;
        }
    }
    return frame;
}

// Wraps the vector's buffer without copying, so the Mat is valid only while frame lives and keeps
// its size.
cv::Mat as_mat(const FrameCase& c, std::vector<uint16_t>& frame) {
    return cv::Mat(c.height, c.width, CV_16UC1, frame.data());
}

// Indices reach well past both ends, from -3n-3 to 4n+3, for lengths 1 to 7, including length 1,
// where every index maps to 0.
TEST(DepthRows, MirroredIndicesAreTheLibrarysBorder) {
    for (int n = 1; n <= 7; ++n) {
        for (int i = -3 * n - 3; i <= 4 * n + 3; ++i) {
            ASSERT_EQ(geom::rows::reflect_101(i, n),
                      cv::borderInterpolate(i, n, cv::BORDER_REFLECT_101))
                << "index " << i << " of " << n;
        }
    }
}

class DepthFramePasses : public testing::TestWithParam<FrameCase> {};

TEST_P(DepthFramePasses, GradientIsTheSaturatedSumOfAbsoluteSobelDerivatives) {
    const FrameCase c = GetParam();
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        std::vector<uint16_t> frame = frame_of(c, seed);
        cv::Mat dx, dy, expected;
        // The reference is two 5x5 Sobel derivatives in 16-bit signed with the library's default
        // border.
        cv::Sobel(as_mat(c, frame), dx, CV_16S, 1, 0, 5, 1, 0, cv::BORDER_DEFAULT);
        cv::Sobel(as_mat(c, frame), dy, CV_16S, 0, 1, 5, 1, 0, cv::BORDER_DEFAULT);
        // absdiff against zero gives the absolute value, saturated into 16-bit signed, and add
        // saturates the sum too.
        cv::absdiff(dx, cv::Scalar::all(0), dx);
        cv::absdiff(dy, cv::Scalar::all(0), dy);
        cv::add(dx, dy, expected);

        cv::Mat gradient;
        geom::depth_gradient(frame.data(), c.width, c.height, gradient);
        ASSERT_EQ(gradient.type(), CV_16SC1);
        ASSERT_EQ(gradient.size(), expected.size());
        EXPECT_EQ(cv::countNonZero(gradient != expected), 0) << "seed " << seed;
    }
}

TEST_P(DepthFramePasses, SpikeFilterComparesWithTheTruncatedBlockMean) {
    const FrameCase c = GetParam();
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        std::vector<uint16_t> frame = frame_of(c, seed);
        cv::Mat sums;
        // An unnormalised box filter with a zero border sums only the neighbours inside the frame.
        cv::boxFilter(as_mat(c, frame), sums, CV_32S, cv::Size(3, 3), cv::Point(-1, -1), false,
                      cv::BORDER_CONSTANT);
        cv::Mat filtered;
        geom::spike_filter(frame.data(), c.width, c.height, filtered);
        ASSERT_EQ(filtered.type(), CV_16UC1);
        ASSERT_EQ(filtered.size(), sums.size());
        int mismatches = 0;
        for (int r = 0; r < c.height; ++r) {
            for (int l = 0; l < c.width; ++l) {
                // Counts the in-frame cells of the 3x3 block: 4 at a corner, 6 along an edge, 9
                // inside.
                const int count =
                    (1 + (r > 0) + (r + 1 < c.height)) * (1 + (l > 0) + (l + 1 < c.width));
                const int sample = frame[static_cast<size_t>(r) * c.width + l];
                const int mean = sums.at<int32_t>(r, l) / count;
                // Example: eight neighbours at 1000 around a 1400 centre sum to 9400, the mean
                // truncates to 1044, and 1400 exceeds 1344, so the sample becomes 0.
                const int expected = sample > mean + 300 ? 0 : sample;
                mismatches += filtered.at<uint16_t>(r, l) != expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << "seed " << seed;
    }
}

TEST_P(DepthFramePasses, BackProjectionScalesEachPixelsRayByItsDepth) {
    const FrameCase c = GetParam();
    std::vector<uint16_t> frame = frame_of(c, 7);
    // A negative fy and a principal point off the centre make both signs of u - cx and v - cy
    // occur.
    const CameraIntrinsics in{506.426f, -506.605f, 0.3f * c.width, 0.6f * c.height};
    // Starts with three stale points, so back_project must resize the vector to one point per
    // pixel and overwrite each.
    std::vector<Eigen::Vector3f> points(3, Eigen::Vector3f(1, 2, 3));
    geom::back_project(frame.data(), c.width, c.height, in, points);
    ASSERT_EQ(points.size(), frame.size());
    const float ifx = static_cast<float>(1.0 / in.fx);
    const float ify = static_cast<float>(1.0 / in.fy);
    int mismatches = 0;
    for (int v = 0; v < c.height; ++v) {
        for (int u = 0; u < c.width; ++u) {
            const size_t i = static_cast<size_t>(v) * c.width + u;
            const float z = static_cast<float>(frame[i]);
            // Same order as the expected code: depth times offset, then times the reciprocal focal
            // length, all in float.
            const Eigen::Vector3f expected((z * (static_cast<float>(u) - in.cx)) * ifx,
                                           (z * (static_cast<float>(v) - in.cy)) * ify, z);
            // Bit for bit, so that the sign of a zero counts too.
            mismatches += std::memcmp(points[i].data(), expected.data(), sizeof expected) != 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(DepthFramePasses, GreyViewIsTheMinMaxStretchOfTheFrame) {
    const FrameCase c = GetParam();
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        std::vector<uint16_t> frame = frame_of(c, seed);
        // Narrow ranges too, where the stretch's rounding decides most levels.
        if (seed == 2) {
            for (uint16_t& v : frame) v = static_cast<uint16_t>(1000 + v % 7);
        }
        if (seed == 3) {
            for (uint16_t& v : frame) v = static_cast<uint16_t>(30000 + v % 389);
        }
        // The view must equal these levels copied into three channels, and minmax_gray_levels must
        // equal the levels themselves.
        const cv::Mat gray = grey_reference::levels(as_mat(c, frame));
        cv::Mat expected;
        cv::cvtColor(gray, expected, cv::COLOR_GRAY2BGR);

        cv::Mat view, levels;
        geom::minmax_gray_view(as_mat(c, frame), view);
        ASSERT_EQ(view.type(), CV_8UC3);
        ASSERT_EQ(view.size(), expected.size());
        EXPECT_EQ(cv::norm(view, expected, cv::NORM_INF), 0.0) << "seed " << seed;
        geom::minmax_gray_levels(as_mat(c, frame), levels);
        ASSERT_EQ(levels.type(), CV_8UC1);
        EXPECT_EQ(cv::norm(levels, gray, cv::NORM_INF), 0.0) << "seed " << seed;
    }
}

// The library's own route to the view: spike filter, min-max normalisation
// and 8-bit conversion (as a processor with fused multiply-adds forms them,
// tests/support/grey_reference.h), grey to BGR.
cv::Mat library_view(const cv::Mat& filtered) {
    // Expects the spike-filtered frame, as the preparation's view is checked against the filtered
    // frame.
    cv::Mat view;
    cv::cvtColor(grey_reference::levels(filtered), view, cv::COLOR_GRAY2BGR);
    return view;
}

// The same reference as the gradient test, built from the unfiltered frame.
cv::Mat library_gradient(const cv::Mat& frame) {
    cv::Mat dx, dy, sum;
    cv::Sobel(frame, dx, CV_16S, 1, 0, 5, 1, 0, cv::BORDER_DEFAULT);
    cv::Sobel(frame, dy, CV_16S, 0, 1, 5, 1, 0, cv::BORDER_DEFAULT);
    cv::absdiff(dx, cv::Scalar::all(0), dx);
    cv::absdiff(dy, cv::Scalar::all(0), dy);
    cv::add(dx, dy, sum);
    return sum;
}

bool identical(const cv::Mat& a, const cv::Mat& b) {
    // Size and type are compared first, so norm is only reached for matching matrices.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// Takes the frame by value, so each call gets its own buffer and mat wraps that buffer.
void expect_prepared_as_the_library_gives(std::vector<uint16_t> frame, int width, int height) {
    const cv::Mat mat(height, width, CV_16UC1, frame.data());
    cv::Mat filtered;
    geom::spike_filter(frame.data(), width, height, filtered);
    // Starts with three sevens, so prepare_frame must resize it and copy the frame over it.
    std::vector<uint16_t> copy(3, 7);
    cv::Mat gradient, view, second_view;
    geom::prepare_frame(frame.data(), width, height, copy, gradient, view, second_view);
    EXPECT_EQ(copy, frame);
    EXPECT_TRUE(identical(gradient, library_gradient(mat)));
    EXPECT_TRUE(identical(view, library_view(filtered)));
    EXPECT_TRUE(identical(second_view, view));
    // Equal content in its own buffer: drawing on one view must not change the other.
    EXPECT_NE(second_view.data, view.data);
}

TEST_P(DepthFramePasses, PreparationInOneReadGivesWhatTheLibraryCallsGive) {
    const FrameCase c = GetParam();
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::vector<uint16_t> frame = frame_of(c, seed);
        // A narrow range high up, where the stretch's rounding is finest.
        if (seed == 4) {
            // v % 536 keeps values in 65000 to 65535, inside the 16-bit range.
            for (uint16_t& v : frame) v = static_cast<uint16_t>(65000 + v % 536);
        }
        expect_prepared_as_the_library_gives(frame, c.width, c.height);
    }
    // Frames of all 0 and then all 65535, where minimum and maximum are equal, are checked as
    // well.
    expect_prepared_as_the_library_gives(std::vector<uint16_t>(frame_of(c, 1).size(), 0), c.width,
                                         c.height);
    expect_prepared_as_the_library_gives(std::vector<uint16_t>(frame_of(c, 1).size(), 65535),
                                         c.width, c.height);
}

// Covers one pixel, a single row and column, sizes below the 5x5 kernel, odd sizes, and widths 32
// and 31 for values below 2048.
INSTANTIATE_TEST_SUITE_P(
    Frames, DepthFramePasses,
    testing::Values(FrameCase{"FullFrameFullRange", 640, 480, 0},
                    FrameCase{"FullFrameNearOneMetre", 640, 480, 1},
                    FrameCase{"FullFrameExtremes", 640, 480, 2}, FrameCase{"OnePixel", 1, 1, 0},
                    FrameCase{"OneRow", 9, 1, 2}, FrameCase{"OneColumn", 1, 9, 2},
                    FrameCase{"TwoByTwo", 2, 2, 0}, FrameCase{"ThreeByFive", 3, 5, 2},
                    FrameCase{"OddSize", 37, 23, 0}, FrameCase{"OddSizeExtremes", 41, 17, 2},
                    FrameCase{"FullFrameBelow2048", 640, 480, 3},
                    FrameCase{"FullFrameBelow2048WithHighRows", 640, 480, 4},
                    FrameCase{"FullFrameBelow2048Extremes", 640, 480, 5},
                    FrameCase{"NarrowestBelow2048", 32, 9, 5},
                    FrameCase{"OddSizeBelow2048WithHighRows", 45, 40, 4},
                    FrameCase{"TooNarrowBelow2048", 31, 7, 3},
                    FrameCase{"FullFrameExtremesAt2048", 640, 480, 6},
                    FrameCase{"SquaresOf2047", 640, 480, 7}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// Rendered boxes, clean and noisy, small and large, near and far, turned and
// tilted.
TEST(DepthFramePasses, PreparationOfRenderedScenesGivesWhatTheLibraryCallsGive) {
    // The rendered frames take the measurer's width and height, and each spec is rendered with its
    // own seed, 1 to 8.
    const BoxMeasurer m;
    const boxtest::SceneSpec specs[] = {
        {150, 150, 150, 900, 0, 0, 0, 0},        {400, 300, 250, 1200, 8, 4, 0, 0},
        {600, 400, 300, 1500, 45, 0, 0, 0},      {250, 250, 400, 1200, 80, 11, 0, 0},
        {150, 150, 150, 900, 0, 0, 3, 0.01f},    {400, 300, 250, 1200, 8, 4, 1.5f, 0.002f},
        {600, 400, 300, 1500, 45, 0, 3, 0.005f}, {250, 250, 400, 1200, 80, 11, 3, 0.005f},
    };
    uint32_t seed = 1;
    for (const boxtest::SceneSpec& spec : specs) {
        SCOPED_TRACE(testing::Message() << "scene " << seed);
        expect_prepared_as_the_library_gives(boxtest::render(m, boxtest::scene_of(spec), seed++),
                                             m.width, m.height);
    }
}

// Every output is given stale content first, so each call must empty its output rather than leave
// it.
TEST(DepthFramePasses, AnEmptyOrNegativeSizeGivesEmptyResults) {
    cv::Mat gradient, filtered, view(2, 2, CV_8UC3);
    std::vector<Eigen::Vector3f> points(5);
    geom::depth_gradient(nullptr, 0, 0, gradient);
    geom::spike_filter(nullptr, 0, 0, filtered);
    geom::back_project(nullptr, 0, 0, CameraIntrinsics{1, 1, 0, 0}, points);
    geom::minmax_gray_view(filtered, view);
    cv::Mat levels(2, 2, CV_8UC1);
    // An input of type CV_16SC1 also gives empty levels.
    geom::minmax_gray_levels(cv::Mat(2, 2, CV_16SC1, cv::Scalar(0)), levels);
    EXPECT_TRUE(levels.empty()) << "a frame of another type";
    std::vector<uint16_t> copy(4);
    cv::Mat second_view(2, 2, CV_8UC3), prepared(2, 2, CV_8UC3);
    // Width 0 with height 5 counts as an empty frame, and copy must be emptied too.
    geom::prepare_frame(nullptr, 0, 5, copy, gradient, prepared, second_view);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(prepared.empty());
    EXPECT_TRUE(second_view.empty());
    EXPECT_TRUE(gradient.empty());
    EXPECT_TRUE(filtered.empty());
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(view.empty());

    // Outputs are allocated again so a negative width or height must clear them as well.
    gradient.create(3, 3, CV_16SC1);
    filtered.create(3, 3, CV_16UC1);
    geom::depth_gradient(nullptr, -4, 3, gradient);
    geom::spike_filter(nullptr, 3, -4, filtered);
    EXPECT_TRUE(gradient.empty());
    EXPECT_TRUE(filtered.empty());
}

}  // namespace
