// Corner search on the outline, side lengths on the plane, length and width.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/box_measure_frames.h"
#include "tests/support/console_capture.h"

namespace {

using Lines = std::vector<std::string>;

// Loads the outline, runs the corner search with stdout captured and returns the printed lines.
// The result reaches the caller through ok.
Lines corner_search(BoxMeasurer& m, const std::vector<cv::Point>& outline,
                    std::vector<int>& indices, bool* ok) {
    m.top_rect_contour_points = outline;
    return console_capture::lines_of(
        console_capture::stdout_of([&] { *ok = m.find_corner_indices(indices); }));
}

// The message keeps its trailing blank. Nothing is written to contour_corners or to the indices.
TEST(FindCornerIndices, AnEmptyOutlineFails) {
    BoxMeasurer m;
    std::vector<int> indices;
    bool ok = true;
    const Lines lines = corner_search(m, {}, indices, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lines, Lines{"top_rect_contour_points is empty! "});
    EXPECT_TRUE(m.contour_corners.empty());
    EXPECT_TRUE(indices.empty());
}

// Indices 0 and 4 are farthest apart, at sqrt(200) = 14.1421. The largest sum of distances to them
// from points on either side is 20, at (10, 0) and (0, 10), giving a ratio of 1.41421. The outline
// splits into 4 + 4 points, a count ratio of 1. The corners are stored as first, second, third and
// fourth, while the indices come back sorted. The diagonal path prints the index line twice.
TEST(FindCornerIndices, ASquareTakesTheDiagonalPath) {
    BoxMeasurer m;
    const std::vector<cv::Point> square = {{0, 0},   {5, 0},  {10, 0}, {10, 5},
                                           {10, 10}, {5, 10}, {0, 10}, {0, 5}};
    std::vector<int> indices;
    bool ok = false;
    const Lines lines = corner_search(m, square, indices, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines, (Lines{"maxdistance : 14.1421     max_distance1:  20     max_distance2 : 20",
                            "ratio1: 1.41421   ratio2:  1.41421", "allnum: 8  num1:  4  num2: 4",
                            "num ratio: 1", "The first two points are diagonal ;",
                            "first :0  second:4  third: 2   fourth:6",
                            "first :0  second:4  third: 2   fourth:6"}));
    EXPECT_EQ(indices, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(m.contour_corners, (std::vector<cv::Point>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
}

// Pair (1, 5) comes before (3, 7) in the search, so a tie must not replace the pair already found.
TEST(FindCornerIndices, TiedFarthestPairsKeepTheFirstFound) {
    BoxMeasurer m;
    // The square again, starting one point later: pairs (1, 5) and (3, 7)
    // are equally far apart.
    const std::vector<cv::Point> square = {{5, 0},  {10, 0}, {10, 5}, {10, 10},
                                           {5, 10}, {0, 10}, {0, 5},  {0, 0}};
    std::vector<int> indices;
    bool ok = false;
    const Lines lines = corner_search(m, square, indices, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines.back(), "first :1  second:5  third: 3   fourth:7");
}

TEST(FindCornerIndices, RatiosOfElevenTenthsCountAsAboveTheLimit) {
    // A = (0, 0), B = (100, 0); (28, 21) and (72, -21) are 35 + 75 = 110 from
    // them: ratios of 110 / 100 in single precision, just above 1.1.
    BoxMeasurer m;
    // A lies at index 0 and B at index 2, giving counts 2 and 6 - 2 = 4 and a count ratio of 0.5
    // that would choose edges. The diagonal is still chosen because the distance ratios pass the
    // limit. The third and fourth corners are the points with the largest distance sums on each
    // side, indices 1 and 3.
    const std::vector<cv::Point> outline = {{0, 0},    {28, 21}, {100, 0},
                                            {72, -21}, {50, -1}, {20, -1}};
    std::vector<int> indices;
    bool ok = false;
    const Lines lines = corner_search(m, outline, indices, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines, (Lines{"maxdistance : 100     max_distance1:  110     max_distance2 : 110",
                            "ratio1: 1.1   ratio2:  1.1", "allnum: 6  num1:  2  num2: 4",
                            "num ratio: 0.5", "The first two points are diagonal ;",
                            "first :0  second:2  third: 1   fourth:3",
                            "first :0  second:2  third: 1   fourth:3"}));
}

// A flat outline: A = P[0] = (0, 0), B = P[num1] = (90, 0), the points
// between close to the line A-B, so only the count ratio can decide.
std::vector<cv::Point> flat_outline(int num1, int num2) {
    // Produces num1 + num2 points: A, then num1 - 1 points on y = 1 from x = 9 to x = 81, then B
    // at index num1, then num2 - 1 points back along y = -1. The point (9, 1) sums about 9.06 +
    // 81.01 = 90.06 against 90, a ratio of about 1.0007, well below the distance limit. num1 and
    // num2 must be at least 3, or the integer division divides by zero.
    std::vector<cv::Point> outline = {{0, 0}};
    for (int k = 1; k < num1; ++k) outline.emplace_back(9 + 72 * (k - 1) / (num1 - 2), 1);
    outline.emplace_back(90, 0);
    for (int k = 1; k < num2; ++k) outline.emplace_back(81 - 72 * (k - 1) / (num2 - 2), -1);
    return outline;
}

struct CountRatioCase {
    int num1, num2;
    const char* ratio_line;
    bool diagonal;
};

class CountRatio : public testing::TestWithParam<CountRatioCase> {};

TEST_P(CountRatio, DecidesTheDiagonalOnlyStrictlyInsideTheLimits) {
    BoxMeasurer m;
    std::vector<int> indices;
    bool ok = false;
    const Lines lines =
        corner_search(m, flat_outline(GetParam().num1, GetParam().num2), indices, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[3], GetParam().ratio_line);
    EXPECT_EQ(lines[4], GetParam().diagonal ? "The first two points are diagonal ;"
                                            : "The first two points are the edges; ");
    EXPECT_EQ(lines.size(), GetParam().diagonal ? 7u : 9u);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountRatio,
                         testing::Values(CountRatioCase{9, 10, "num ratio: 0.9", false},
                                         CountRatioCase{11, 10, "num ratio: 1.1", false},
                                         CountRatioCase{10, 10, "num ratio: 1", true},
                                         CountRatioCase{19, 20, "num ratio: 0.95", true}));

TEST(FindCornerIndices, TheEdgePathFindsTheCornersOfATrapezoid) {
    // The longest span is the base, so the first two points are the ends of
    // one edge; the steep sides make the other stretch of the outline half as
    // long again, and the other two corners come from the edge search.
    cv::Mat mask = cv::Mat::zeros(120, 160, CV_8UC1);
    // CHAIN_APPROX_NONE keeps every boundary pixel, so the corners must be picked from a dense
    // outline. Each true vertex must then have a found corner within 1.5 pixels.
    const std::vector<cv::Point> trapezoid = {{20, 80}, {140, 80}, {110, 20}, {50, 20}};
    cv::fillConvexPoly(mask, trapezoid, cv::Scalar(255));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    ASSERT_EQ(contours.size(), 1u);

    BoxMeasurer m;
    std::vector<int> indices;
    bool ok = false;
    const Lines lines = corner_search(m, contours[0], indices, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[4], "The first two points are the edges; ");
    // The edge path prints one of three messages, depending on where the third index lies relative
    // to the first two.
    EXPECT_TRUE(lines[6] == " first_idx < third_idx < second_idx" ||
                lines[6] == " 0 < third_idx < first_idx " ||
                lines[6] == " second_idx < third_idx < top_rect_contour_points.size ")
        << lines[6];
    EXPECT_EQ(lines[7].rfind("temp_dis1 : ", 0), 0u);
    // On the edge path the second index line differs from the first, unlike the diagonal path
    // where the two copies match.
    EXPECT_NE(lines[5], lines[8]);  // the last two indices were replaced

    EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
    ASSERT_EQ(m.contour_corners.size(), 4u);
    for (const cv::Point& vertex : trapezoid) {
        double nearest = 1e9;
        for (const cv::Point& c : m.contour_corners)
            nearest = std::min(nearest, cv::norm(c - vertex));
        EXPECT_LE(nearest, 1.5) << vertex;
    }
}

// With corners at indices 0 and 1, no point lies between them, so that run yields index 0 and all
// printed distances and indices are 0. Point 2 is the only point after the second index and
// becomes the third.
TEST(FindEdgeCornerIndices, EmptyRunsGiveIndexZero) {
    BoxMeasurer m;
    m.top_rect_contour_points = {{0, 0}, {10, 0}, {5, 8}};
    m.contour_corners = {{0, 0}, {10, 0}};
    int third = 7, fourth = 7;
    const Lines lines = console_capture::lines_of(
        console_capture::stdout_of([&] { m.find_edge_corner_indices(0, 1, third, fourth); }));
    EXPECT_EQ(third, 2);
    EXPECT_EQ(fourth, 0);
    EXPECT_EQ(lines, (Lines{" second_idx < third_idx < top_rect_contour_points.size ",
                            "temp_dis1 : 0  temp_dis2:   0  temp_idx1: 0 temp_idx2: 0"}));
}

// Corners seen through fx = fy = 1, cx = cy = 0 on the plane z = 1 land at
// (u, v, 1), so the side lengths are those of the image quadrilateral.
struct SideCase {
    const char* name;
    float first_side;  // the opposite side is 10
    bool ok;
};

class SideRatio : public testing::TestWithParam<SideCase> {};

// With fx = fy = 1, cx = cy = 0 and the plane z = 1 (normal (0, 0, 1), d = -1), pixel (u, v) lands
// at (u, v, 1). Side 0 is s and side 2 is 10, while sides 1 and 3 stay near 10. The lengths and 3D
// corners are filled even when the ratio is rejected. ok starts opposite to the expectation, which
// proves the call writes it.
TEST_P(SideRatio, AcceptsOppositeSidesWithinSevenToThirteenTenths) {
    BoxMeasurer m;
    m.intrinsics = CameraIntrinsics{1, 1, 0, 0};
    m.plane.normal = Eigen::Vector3f(0, 0, 1);
    m.plane.d = -1;
    const float s = GetParam().first_side;
    const std::vector<cv::Point2f> corners = {{0, 0}, {s, 0}, {s - 1.5f, 10}, {s - 11.5f, 10}};
    std::vector<cv::Point3f> corners_3d;
    std::vector<float> lengths;
    bool ok = !GetParam().ok;
    const std::string out =
        console_capture::stdout_of([&] { ok = m.cal_side_lengths(corners, corners_3d, lengths); });
    EXPECT_EQ(ok, GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? "" : "length and width ratio error;\n");
    ASSERT_EQ(lengths.size(), 4u);
    EXPECT_EQ(lengths[2], 10.0f);
    EXPECT_EQ(corners_3d[1], cv::Point3f(s, 0, 1));
}

// A first side of 13 passes, while 7 and 13.1 fail with the ratio message.
INSTANTIATE_TEST_SUITE_P(
    Ratios, SideRatio,
    testing::Values(SideCase{"ThirteenTenths", 13.0f, true}, SideCase{"SevenTenths", 7.0f, false},
                    SideCase{"OnePointThreeOne", 13.1f, false}, SideCase{"Equal", 10.0f, true}),
    [](const testing::TestParamInfo<SideCase>& info) { return info.param.name; });

TEST(CalSideLengths, RejectsAViewingRayAlongThePlane) {
    BoxMeasurer m;
    m.intrinsics = CameraIntrinsics{500, 500, 320, 240};
    m.plane.normal = Eigen::Vector3f(1, 0, 0);  // the plane x = 100
    m.plane.d = -100;
    // The pixel (320, 240) is the principal point, so its ray (0, 0, 1) runs parallel to the plane
    // x = 100 and never meets it. The call fails before writing either output.
    const std::vector<cv::Point2f> corners = {{320, 240}, {400, 240}, {400, 300}, {320, 300}};
    std::vector<cv::Point3f> corners_3d;
    std::vector<float> lengths;
    bool ok = true;
    const std::string out =
        console_capture::stdout_of([&] { ok = m.cal_side_lengths(corners, corners_3d, lengths); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "cal_side_lengths corners not finite;\n");
    EXPECT_TRUE(corners_3d.empty());
    EXPECT_TRUE(lengths.empty());
}

// The width check comes after the sides are measured and printed. box_length, box_width and the
// four top corners therefore still hold the measured values when the call reports 45 mm as too
// narrow.
TEST(CalBoxLengthWidth, ABoxNarrowerThanFiveCentimetresIsReportedAndRejected) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    qvsim::BoxScene scene = boxtest::straight_down_scene();
    scene.floor_distance_mm = 700;
    scene.box_length_mm = 150;
    scene.box_width_mm = 45;
    scene.box_height_mm = 400;
    scene.box_yaw_deg = 5;
    const std::vector<uint16_t> frame = boxtest::render(m, scene, 1);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    m.depth_to_points();
    boxframes::set_center_window(m);
    bool ok = true;
    const std::string out = console_capture::stdout_of([&] {
        ok = m.select_points_by_center() && m.fit_top_plane(5) && m.cal_box_length_width();
    });
    EXPECT_FALSE(ok);
    const Lines lines = console_capture::lines_of(out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "box_length or box_width less than 5 cm") << out;
    EXPECT_EQ(lines[lines.size() - 2].rfind("box_length:   ", 0), 0u) << out;
    EXPECT_NEAR(m.box_length, 150.0f, 7.0f);
    EXPECT_NEAR(m.box_width, 45.0f, 5.0f);
    EXPECT_EQ(m.top_corners.size(), 4u);
}

TEST(CalBoxLengthWidth, PrintsTheMeansOfOppositeSidesLongerFirst) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    qvsim::BoxScene scene = boxtest::straight_down_scene();
    scene.box_yaw_deg = 20;
    const std::vector<uint16_t> frame = boxtest::render(m, scene, 1);
    cv::Mat view;
    m.prepare_depth_frame(frame.data(), view);
    m.depth_to_points();
    boxframes::set_center_window(m);
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] {
        ok = m.select_points_by_center() && m.fit_top_plane(5) && m.cal_box_length_width();
    });
    ASSERT_TRUE(ok) << out;
    ASSERT_EQ(m.side_lengths.size(), 4u);
    // Exact equality holds because the test repeats the arithmetic the measurer uses: the mean of
    // each opposite pair, then the larger mean as the length.
    const float mean_a = (m.side_lengths[0] + m.side_lengths[2]) / 2;
    const float mean_b = (m.side_lengths[1] + m.side_lengths[3]) / 2;
    EXPECT_EQ(m.box_length, std::max(mean_a, mean_b));
    EXPECT_EQ(m.box_width, std::min(mean_a, mean_b));
    std::ostringstream expected;
    expected << "box_length:   " << m.box_length << "     box_width:  " << m.box_width;
    EXPECT_EQ(console_capture::lines_of(out).back(), expected.str());
    ASSERT_EQ(m.top_corners_3d.size(), 4u);
    for (const cv::Point3f& c : m.top_corners_3d) EXPECT_NEAR(c.z, 950.0f, 2.0f);
}

}  // namespace
