// Construction, frame preparation (gradient, spike filter, view, centre mark)
// and back-projection.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/box_measure_frames.h"

namespace {

using boxframes::kHeight;
using boxframes::kWidth;

// Row-major index into a kWidth-wide frame, for example at(50, 50) = 50·640 + 50 = 32050.
size_t at(int row, int col) { return static_cast<size_t>(row) * kWidth + col; }

// Every list starts empty but already has room for a whole frame (or four corners). Filling it up
// to that size therefore never reallocates.
TEST(BoxMeasurerConstruction, StartsWithTheBuiltInValuesAndReservedLists) {
    const BoxMeasurer m;
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 480);
    // Row and column bounds start inverted, each begin above its end.
    EXPECT_EQ(m.center_row_begin, 1000);
    EXPECT_EQ(m.center_row_end, 0);
    EXPECT_EQ(m.center_col_begin, 1000);
    EXPECT_EQ(m.center_col_end, 0);
    EXPECT_EQ(m.intrinsics.fx, 506.426f);
    EXPECT_EQ(m.intrinsics.fy, 506.605f);
    EXPECT_EQ(m.intrinsics.cx, 323.018f);
    EXPECT_EQ(m.intrinsics.cy, 231.166f);
    EXPECT_EQ(m.plane.normal, Eigen::Vector3f::Zero());
    EXPECT_EQ(m.plane.d, 0.0f);
    EXPECT_EQ(m.prev_plane.normal, Eigen::Vector3f::Zero());
    EXPECT_EQ(m.mean_dist, 0.0f);
    EXPECT_EQ(m.box_length, 0.0f);
    EXPECT_EQ(m.box_width, 0.0f);
    EXPECT_EQ(m.box_height, 0.0f);
    EXPECT_TRUE(m.gradient_image.empty());
    EXPECT_TRUE(m.display_image.empty());

    // 640 × 480 = 307200 samples per frame.
    const size_t frame = static_cast<size_t>(kWidth) * kHeight;
    EXPECT_TRUE(m.depth_data.empty());
    EXPECT_GE(m.depth_data.capacity(), frame);
    EXPECT_GE(m.all_points.capacity(), frame);
    EXPECT_GE(m.sel_pixels.capacity(), frame);
    EXPECT_GE(m.sel_points.capacity(), frame);
    EXPECT_GE(m.top_rect_contour_points.capacity(), frame);
    EXPECT_GE(m.dists.capacity(), frame);
    EXPECT_GE(m.dist_pixels.capacity(), frame);
    EXPECT_GE(m.plane_pixels.capacity(), frame);
    EXPECT_GE(m.top_corners.capacity(), 4u);
    EXPECT_GE(m.coarse_corners.capacity(), 4u);
    EXPECT_GE(m.side_lengths.capacity(), 4u);
    EXPECT_GE(m.bottom_corners_3d.capacity(), 4u);
}

// One sample set apart from a field of 1000 mm; the view shows it black when
// the filter drops it (the rest of the field then stretches to white) and
// white when it stays (the field then stretches to black).
struct SpikeCase {
    // A spike position and value in a 1000 mm field, and whether the spike filter is expected to
    // drop it.
    const char* name;
    int row, col;
    uint16_t value;
    bool dropped;
};

class SpikeFilter : public testing::TestWithParam<SpikeCase> {};

// The mean covers the sample's 3×3 block, clipped at the frame edge, and the spike itself is
// included. For 2000: (8·1000 + 2000)/9 ≈ 1111, giving a limit of 1411, so it is dropped. At a
// corner only four samples count: (3·1000 + 1400)/4 = 1100, so 1400 sits exactly at the limit and
// is kept.
TEST_P(SpikeFilter, DropsOnlySamplesMoreThan300AboveTheirBlockMean) {
    const SpikeCase c = GetParam();
    std::vector<uint16_t> frame = boxframes::flat_frame(1000);
    frame[at(c.row, c.col)] = c.value;
    BoxMeasurer m;
    cv::Mat view;
    ASSERT_TRUE(m.prepare_depth_frame(frame.data(), view));
    const cv::Vec3b spike = view.at<cv::Vec3b>(c.row, c.col);
    // Pixel (row 100, column 500) is far from every spike position and stands for the untouched
    // field.
    const cv::Vec3b field = view.at<cv::Vec3b>(100, 500);
    if (c.dropped) {
        EXPECT_EQ(spike, cv::Vec3b(0, 0, 0));
        EXPECT_EQ(field, cv::Vec3b(255, 255, 255));
    } else {
        EXPECT_EQ(spike, cv::Vec3b(255, 255, 255));
        EXPECT_EQ(field, cv::Vec3b(0, 0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpikeFilter,
    testing::Values(SpikeCase{"Isolated2000", 50, 50, 2000, true},     // mean 1111, limit 1411
                    SpikeCase{"Kept1300", 50, 50, 1300, false},        // mean 1033, limit 1333
                    SpikeCase{"ExactlyAtLimit", 50, 50, 1337, false},  // mean 1037
                    SpikeCase{"OneAboveLimit", 50, 50, 1338, true},
                    SpikeCase{"CornerMeanOfFour", 0, 0, 1400, false},  // mean 1100
                    SpikeCase{"CornerOneAbove", 0, 0, 1401, true},
                    SpikeCase{"EdgeMeanOfSix", 0, 100, 1360, false},  // mean 1060
                    SpikeCase{"EdgeOneAbove", 0, 100, 1361, true},
                    SpikeCase{"FarCornerOfFour", 479, 639, 1400, false},
                    SpikeCase{"FarCornerOneAbove", 479, 639, 1401, true}),
    [](const testing::TestParamInfo<SpikeCase>& info) { return info.param.name; });

// Every non-black pixel of a constant frame's view belongs to the green mark.
void expect_black_with_green_mark(const cv::Mat& view) {
    // The view is an 8-bit, three-channel image at full frame size.
    ASSERT_EQ(view.type(), CV_8UC3);
    ASSERT_EQ(view.rows, kHeight);
    ASSERT_EQ(view.cols, kWidth);
    int green = 0;
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const cv::Vec3b px = view.at<cv::Vec3b>(r, c);
            if (px == cv::Vec3b(0, 0, 0)) continue;
            ASSERT_EQ(px, cv::Vec3b(0, 255, 0)) << r << "," << c;
            // Every coloured pixel must be pure green and within 16 pixels of the centre (320,
            // 240) on both axes.
            ASSERT_LE(std::abs(r - 240), 16);
            ASSERT_LE(std::abs(c - 320), 16);
            ++green;
        }
    }
    EXPECT_GT(green, 90);
    // Pixels 12 and 15 pixels from the centre along each axis are green, while 13 to the left is
    // black, so the mark has two separate parts along that arm.
    for (const cv::Point p :
         {cv::Point(308, 240), cv::Point(332, 240), cv::Point(320, 228), cv::Point(320, 252),
          cv::Point(335, 240), cv::Point(305, 240), cv::Point(320, 225), cv::Point(320, 255)}) {
        EXPECT_EQ(view.at<cv::Vec3b>(p), cv::Vec3b(0, 255, 0)) << p;
    }
    EXPECT_EQ(view.at<cv::Vec3b>(240, 307), cv::Vec3b(0, 0, 0));
}

// Depth 0 and depth 8000 both have no range to stretch, so the view is all black apart from the
// mark.
TEST(PrepareDepthFrame, ConstantFramesGiveABlackViewWithTheGreenCentreMark) {
    for (uint16_t value : {uint16_t(0), uint16_t(8000)}) {
        BoxMeasurer m;
        const std::vector<uint16_t> frame = boxframes::flat_frame(value);
        cv::Mat view;
        ASSERT_TRUE(m.prepare_depth_frame(frame.data(), view));
        expect_black_with_green_mark(view);
    }
}

// The spike filter changes only the view. depth_data and the back-projected point keep the raw
// 2000, and the gradient is built from the unfiltered frame.
TEST(PrepareDepthFrame, FilterShapesOnlyTheView) {
    std::vector<uint16_t> frame = boxframes::flat_frame(1000);
    frame[at(50, 50)] = 2000;
    BoxMeasurer m;
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    m.depth_to_points();
    EXPECT_EQ(m.depth_data, frame);
    EXPECT_EQ(m.all_points[at(50, 50)].z(), 2000.0f);
    // The spike's own derivatives cancel; its neighbours carry it.
    EXPECT_GT(m.gradient_image.at<int16_t>(50, 49), 0);
    EXPECT_GT(m.gradient_image.at<int16_t>(49, 50), 0);
}

// The reference gradient comes from 5-tap float Sobel derivatives with reflect-101 borders. Each
// derivative is saturated to int16 before its absolute value is taken, and the sum is saturated
// again; every pixel must match.
TEST(PrepareDepthFrame, GradientIsTheSumOfAbsoluteFiveTapSobelDerivatives) {
    BoxMeasurer m;
    const std::vector<uint16_t> frame = boxtest::render(m, qvsim::BoxScene(), 3);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);

    const cv::Mat depth(kHeight, kWidth, CV_16UC1, const_cast<uint16_t*>(frame.data()));
    cv::Mat dx, dy;
    cv::Sobel(depth, dx, CV_32F, 1, 0, 5, 1, 0, cv::BORDER_REFLECT_101);
    cv::Sobel(depth, dy, CV_32F, 0, 1, 5, 1, 0, cv::BORDER_REFLECT_101);
    ASSERT_EQ(m.gradient_image.type(), CV_16SC1);
    ASSERT_EQ(m.gradient_image.size(), cv::Size(kWidth, kHeight));
    int mismatches = 0;
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            // A derivative of -40000 saturates to -32768, its absolute value is 32768 as an int,
            // and with any further term the sum saturates to 32767.
            const int gx = std::abs(cv::saturate_cast<int16_t>(dx.at<float>(r, c)));
            const int gy = std::abs(cv::saturate_cast<int16_t>(dy.at<float>(r, c)));
            const int16_t expected = cv::saturate_cast<int16_t>(gx + gy);
            mismatches += m.gradient_image.at<int16_t>(r, c) != expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The returned view is a separate buffer, so painting it leaves display_image unchanged.
TEST(PrepareDepthFrame, HandsOutDeepCopies) {
    BoxMeasurer m;
    const std::vector<uint16_t> frame = boxframes::flat_frame(900);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    const cv::Mat before = m.display_image.clone();
    EXPECT_NE(view.data, m.display_image.data);
    view.setTo(cv::Scalar(10, 20, 30));
    EXPECT_EQ(cv::norm(before, m.display_image, cv::NORM_INF), 0.0);
}

// The caller's image is rebuilt in place only when nobody else holds it.
TEST(PrepareDepthFrame, ACallersHeldImageOfAnEarlierFrameStaysAsItWas) {
    BoxMeasurer m;
    const std::vector<uint16_t> first = boxtest::render(m, qvsim::BoxScene(), 3);
    cv::Mat view;
    m.prepare_depth_frame(first.data(), view);
    // A cv::Mat copy shares its buffer, so the caller now holds a second reference to the first
    // view.
    const cv::Mat held = view;
    const cv::Mat held_before = held.clone();

    const std::vector<uint16_t> second = boxframes::flat_frame(900);
    m.prepare_depth_frame(second.data(), view);
    // Because the buffer is shared, the second frame goes into a fresh buffer and the held image
    // keeps the first frame's pixels.
    EXPECT_NE(view.data, held.data);
    EXPECT_EQ(cv::norm(held, held_before, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(view, m.display_image, cv::NORM_INF), 0.0);

    // Unshared, the caller's buffer is written again, with the new frame.
    const uint8_t* own = view.data;
    m.prepare_depth_frame(first.data(), view);
    // Once the caller holds the only reference, the same buffer is reused, and it again holds the
    // first frame's view.
    EXPECT_EQ(view.data, own);
    EXPECT_EQ(cv::norm(view, held_before, cv::NORM_INF), 0.0);

    // A caller's image over memory of its own is replaced, not written into.
    std::vector<uint8_t> outside(static_cast<size_t>(kWidth) * kHeight * 3, 77);
    // This image wraps caller-owned memory. Preparation gives it a new buffer, and all 77-valued
    // bytes stay as they were.
    cv::Mat wrapped(kHeight, kWidth, CV_8UC3, outside.data());
    m.prepare_depth_frame(second.data(), wrapped);
    EXPECT_NE(wrapped.data, outside.data());
    EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](uint8_t v) { return v == 77; }));
}

// Counts the entries of /proc/self/task that do not begin with a dot, one per thread of this
// process; it returns 0 if the directory cannot be opened.
int thread_count() {
    int threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) threads += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return threads;
}

// Preparation and back-projection run on the calling thread alone: in a
// fresh process (the death test's own) they start no worker threads.
TEST(PrepareDepthFrame, StartsNoWorkerThreads) {
    // The threadsafe style runs the death test's body in a newly started process. The exit code is
    // 0 only if the thread count was readable and stayed the same over three frames.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int before = thread_count();
            BoxMeasurer m;
            const std::vector<uint16_t> frame = boxtest::render(m, qvsim::BoxScene(), 3);
            cv::Mat view;
            for (int i = 0; i < 3; ++i) {
                m.prepare_depth_frame(frame.data(), view);
                m.depth_to_points();
            }
            std::exit(thread_count() == before && before > 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Old gradient and view images stay intact for whoever holds them. The new frame gets fresh
// buffers, and a flat 900 frame yields an all-zero gradient.
TEST(PrepareDepthFrame, ANewFrameLeavesTheLastFramesImagesToTheirHolders) {
    BoxMeasurer m;
    const std::vector<uint16_t> first = boxtest::render(m, qvsim::BoxScene(), 3);
    cv::Mat view;
    m.prepare_depth_frame(first.data(), view);
    const cv::Mat held_gradient = m.gradient_image;
    const cv::Mat held_view = m.display_image;
    const cv::Mat gradient_before = held_gradient.clone();
    const cv::Mat view_before = held_view.clone();

    const std::vector<uint16_t> second = boxframes::flat_frame(900);
    m.prepare_depth_frame(second.data(), view);
    EXPECT_NE(m.gradient_image.data, held_gradient.data);
    EXPECT_NE(m.display_image.data, held_view.data);
    EXPECT_EQ(cv::norm(held_gradient, gradient_before, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(held_view, view_before, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::countNonZero(m.gradient_image), 0);
}

// Zero samples back-project to the origin. The pixel at row 231, column 323 sits next to the
// principal point (323.018, 231.166), so at depth 1000 it maps to x ≈ -0.036 and y ≈ -0.328.
TEST(DepthToPoints, OnePointPerPixelWithZeroSamplesAtTheOrigin) {
    BoxMeasurer m;
    std::vector<uint16_t> frame = boxframes::flat_frame(0);
    frame[at(231, 323)] = 1000;
    frame[at(0, 0)] = 1500;
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    ASSERT_TRUE(m.depth_to_points());
    ASSERT_EQ(m.all_points.size(), static_cast<size_t>(kWidth) * kHeight);

    const Eigen::Vector3f p = m.all_points[at(231, 323)];
    const float ifx = static_cast<float>(1.0 / 506.426f);
    const float ify = static_cast<float>(1.0 / 506.605f);
    // Exact equality pins the order of operations: depth times pixel offset, then times the float
    // reciprocal of the focal length.
    EXPECT_EQ(p.x(), (1000.0f * (323.0f - 323.018f)) * ifx);
    EXPECT_EQ(p.y(), (1000.0f * (231.0f - 231.166f)) * ify);
    EXPECT_EQ(p.z(), 1000.0f);
    EXPECT_LT(p.x(), 0.0f);
    EXPECT_GT(p.x(), -0.04f);
    EXPECT_LT(p.y(), 0.0f);
    EXPECT_GT(p.y(), -0.4f);

    // Corner pixel (0, 0) at depth 1500 maps to x ≈ 1500 · (-323.018)/506.426 ≈ -956.8.
    EXPECT_NEAR(m.all_points[0].x(), 1500.0f * (0 - 323.018f) / 506.426f, 1e-2f);
    EXPECT_EQ(m.all_points[at(100, 100)], Eigen::Vector3f(0, 0, 0));
}

// With both focal lengths zero, every point must still have finite coordinates.
TEST(DepthToPoints, ZeroFocalLengthsGiveFinitePoints) {
    BoxMeasurer m;
    m.intrinsics.fx = 0;
    m.intrinsics.fy = 0;
    const std::vector<uint16_t> frame = boxframes::flat_frame(1000);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    m.depth_to_points();
    for (const Eigen::Vector3f& p : m.all_points) ASSERT_TRUE(p.allFinite());
}

// These methods are checked directly. set_depth_data copies the frame, and compute_gradient_image
// matches the gradient built during preparation.
TEST(UncalledOperations, KeepTheirContracts) {
    BoxMeasurer m;
    std::vector<uint16_t> frame = boxframes::flat_frame(700);
    frame[at(10, 10)] = 900;
    EXPECT_TRUE(m.set_depth_data(frame.data()));
    EXPECT_EQ(m.depth_data, frame);

    EXPECT_TRUE(m.compute_gradient_image(frame.data()));
    cv::Mat view;
    BoxMeasurer prepared;
    prepared.prepare_depth_frame(frame.data(), view);
    EXPECT_EQ(cv::norm(m.gradient_image, prepared.gradient_image, cv::NORM_INF), 0.0);

    cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
    const std::vector<cv::Point> pixels = {cv::Point(3, 7), cv::Point(119, 159), cv::Point(120, 0),
                                           cv::Point(-1, 4)};
    // fill_points_mask reads a point's x as the row and y as the column. Points outside the
    // 120×160 mask, such as (120, 0) and (-1, 4), are skipped, so exactly two pixels become 255.
    EXPECT_TRUE(m.fill_points_mask(mask, pixels));
    EXPECT_EQ(mask.at<uint8_t>(3, 7), 255);  // row 3, column 7
    EXPECT_EQ(mask.at<uint8_t>(119, 159), 255);
    EXPECT_EQ(cv::countNonZero(mask), 2);
}

}  // namespace
