// Line fits on outline and gradient pixels, and the corners where
// neighbouring lines meet.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "box_measure/box_measurer.h"
#include "tests/support/box_height_scene.h"
#include "tests/support/console_capture.h"

namespace {

// Runs ransac_fitline with standard output captured, hands the boolean result back through ok, and
// returns the printed text so each test can compare the exact diagnostic line.
std::string fit_line(BoxMeasurer& m, const std::vector<cv::Point>& points, cv::Vec4f& line,
                     bool* ok) {
    return console_capture::stdout_of([&] { *ok = m.ransac_fitline(points, line); });
}

TEST(PointLineDistance, IsTheAbsoluteProjectionOnTheNormal) {
    BoxMeasurer m;
    // The second argument acts as a unit normal: (5, -3) minus (1, 1) is (4, -4), its dot product
    // with (0, 1) is -4, and the absolute value gives 4. In the second case (3, 4)·(0.6, 0.8) =
    // 1.8 + 3.2 = 5, although (3, 4) lies along that same direction.
    EXPECT_EQ(m.point_line_distance({1, 1}, {0, 1}, {5, -3}), 4.0f);
    EXPECT_EQ(m.point_line_distance({0, 0}, {0.6f, 0.8f}, {3, 4}), 5.0f);
}

// Nine points are one short of the minimum, so the fit prints its short message, returns false and
// leaves the caller's line exactly as it was.
TEST(RansacFitline, NeedsTenPoints) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    std::vector<cv::Point> points;
    for (int k = 0; k < 9; ++k) points.emplace_back(k, 2 * k);
    cv::Vec4f line(1, 2, 3, 4);
    bool ok = true;
    EXPECT_EQ(fit_line(m, points, line, &ok), " ransac_fitline points less than 10;\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(line, cv::Vec4f(1, 2, 3, 4));
}

// The ten points lie on y = 2x/3 + 5, so the unit direction is (3, 2)/√13 ≈ (0.832, 0.555). Its
// sign is free, so only magnitudes are compared.
TEST(RansacFitline, FitsTenCollinearPoints) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    std::vector<cv::Point> points;
    for (int k = 0; k < 10; ++k) points.emplace_back(3 * k, 2 * k + 5);
    cv::Vec4f line(0, 0, 0, 0);
    bool ok = false;
    EXPECT_EQ(fit_line(m, points, line, &ok), "");
    ASSERT_TRUE(ok);
    const float norm = std::sqrt(13.0f);
    EXPECT_NEAR(std::fabs(line[0]), 3 / norm, 1e-5f);
    EXPECT_NEAR(std::fabs(line[1]), 2 / norm, 1e-5f);
    // A positive product rules out the mirrored direction (3, -2), which has the same magnitudes.
    EXPECT_GT(line[0] * line[1], 0);
    // (x0, y0) lies on y = 2x/3 + 5.
    EXPECT_NEAR(line[3], 2 * line[2] / 3 + 5, 1e-3f);
}

// One named input that must make ransac_fitline fail with its error line; name becomes the test's
// suffix.
struct LineFailure {
    const char* name;
    std::vector<cv::Point> points;
};

class RansacFitlineError : public testing::TestWithParam<LineFailure> {};

TEST_P(RansacFitlineError, LeavesTheLineUntouched) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    cv::Vec4f line(1, 2, 3, 4);
    bool ok = true;
    EXPECT_EQ(fit_line(m, GetParam().points, line, &ok), "ransac_fitline error; \n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(line, cv::Vec4f(1, 2, 3, 4));
}

// Ten points 36 degrees apart on a circle of radius 80 about (100, 100), rounded to pixels; no
// straight line passes through many of them.
std::vector<cv::Point> circle_of_ten() {
    std::vector<cv::Point> points;
    for (int k = 0; k < 10; ++k) {
        const double a = 2 * CV_PI * k / 10;
        points.emplace_back(cvRound(100 + 80 * std::cos(a)), cvRound(100 + 80 * std::sin(a)));
    }
    return points;
}

// The second case has twelve copies of one pixel, which pass the ten-point check yet offer no two
// distinct points to give a direction.
INSTANTIATE_TEST_SUITE_P(
    Cases, RansacFitlineError,
    testing::Values(LineFailure{"NoLineThroughTen", circle_of_ten()},
                    LineFailure{"AllAtOnePixel", std::vector<cv::Point>(12, cv::Point(0, 0))}),
    [](const testing::TestParamInfo<LineFailure>& info) { return info.param.name; });

// Sixty noisy points near y = x/3 (cv::RNG seeded with 7 adds an integer offset in [-4, 5)); two
// back-to-back calls must return bit-identical lines.
TEST(RansacFitline, CallsWithinOneSecondDrawTheSameSamples) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    cv::RNG noise(7);
    std::vector<cv::Point> points;
    for (int k = 0; k < 60; ++k) points.emplace_back(k, k / 3 + noise.uniform(-4, 5));
    cv::Vec4f first, second;
    bool ok1 = false, ok2 = false;
    fit_line(m, points, first, &ok1);
    fit_line(m, points, second, &ok2);
    ASSERT_TRUE(ok1 && ok2);
    EXPECT_EQ(first, second);
}

// Outline of an axis-aligned square at quarter resolution, `side` points per
// side, starting at its top-left corner and running clockwise on screen.
std::vector<cv::Point> square_outline(int side, cv::Point origin) {
    // Corners fall at indices 0, side, 2·side and 3·side. For side 12 at (60, 40) they are (60,
    // 40), (72, 40), (72, 52) and (60, 52).
    std::vector<cv::Point> outline;
    for (int k = 0; k < side; ++k) outline.push_back(origin + cv::Point(k, 0));
    for (int k = 0; k < side; ++k) outline.push_back(origin + cv::Point(side, k));
    for (int k = 0; k < side; ++k) outline.push_back(origin + cv::Point(side - k, side));
    for (int k = 0; k < side; ++k) outline.push_back(origin + cv::Point(0, side - k));
    return outline;
}

// With twelve outline points between corner indices, one side ends up with fewer than ten points
// to fit. The corner list, seeded with a stale point, must still be empty afterwards.
TEST(FitCoarseLines, ASideSpanOfTwelveKeepsTooFewPoints) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    m.top_rect_contour_points = square_outline(12, {60, 40});
    m.coarse_corners = {cv::Point2f(1, 1)};
    bool ok = true;
    const std::string out = console_capture::stdout_of([&] {
        ok = m.fit_coarse_lines({0, 12, 24, 36});
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, " ransac_fitline points less than 10;\n");
    EXPECT_TRUE(m.coarse_corners.empty());
}

// Corners are scaled by 4 back to full resolution. For k = 0 the expected point is outline[18] =
// (78, 40), giving (312, 160): coarse corner k joins side k and side k + 1.
TEST(FitCoarseLines, IntersectsTheFourSidesAtFullResolution) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    const std::vector<cv::Point> outline = square_outline(18, {60, 40});
    m.top_rect_contour_points = outline;
    const std::vector<int> corners = {0, 18, 36, 54};
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] { ok = m.fit_coarse_lines(corners); });
    ASSERT_TRUE(ok) << out;
    ASSERT_EQ(m.coarse_corners.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // Corner k lies near the outline point at corner index k + 1.
        const cv::Point expected = outline[corners[(k + 1) % 4]] * 4;
        EXPECT_NEAR(m.coarse_corners[k].x, expected.x, 0.01f) << k;
        EXPECT_NEAR(m.coarse_corners[k].y, expected.y, 0.01f) << k;
    }
}

// Gradient ridges along the rectangle (200, 150) - (400, 300).
cv::Mat ridge_gradient() {
    // A 1000-valued ridge traces the rectangle, with a weaker 400-valued ring one pixel outside
    // it. A refined fit that picks the strongest sample across each side must land on the inner
    // ridge.
    cv::Mat gradient = cv::Mat::zeros(480, 640, CV_16SC1);
    cv::rectangle(gradient, cv::Point(200, 150), cv::Point(400, 300), cv::Scalar(1000), 1);
    cv::rectangle(gradient, cv::Point(199, 149), cv::Point(401, 301), cv::Scalar(400), 1);
    return gradient;
}

TEST(FitRefinedLines, FollowTheStrongestGradientAcrossEachSide) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    m.gradient_image = ridge_gradient();
    // Each coarse corner is off by a few pixels; the refined lines must still meet at the exact
    // ridge corners, to within 0.01 pixel.
    m.coarse_corners = {cv::Point2f(205, 147), cv::Point2f(396, 154), cv::Point2f(403, 296),
                        cv::Point2f(197, 304)};
    std::vector<cv::Vec4f> lines;
    bool ok = false;
    const std::string out = console_capture::stdout_of([&] { ok = m.fit_refined_lines(lines); });
    ASSERT_TRUE(ok) << out;
    ASSERT_EQ(lines.size(), 4u);
    std::vector<cv::Point2f> corners;
    ASSERT_TRUE(m.cal_four_lines_intersection(lines, corners));
    const cv::Point2f expected[4] = {{400, 150}, {400, 300}, {200, 300}, {200, 150}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(corners[k].x, expected[k].x, 0.01f) << k;
        EXPECT_NEAR(corners[k].y, expected[k].y, 0.01f) << k;
    }
}

// A square of coarse corners at origin with the given side, plus the exact line fit_refined_lines
// must print when it fails.
struct RefinedFailure {
    const char* name;
    cv::Point2f origin;
    float side;
    const char* line;
};

class FitRefinedLinesFailure : public testing::TestWithParam<RefinedFailure> {};

// A failure on the first side stops the work, so no line is appended at all.
TEST_P(FitRefinedLinesFailure, EndsAtTheFirstSide) {
    boxtest::FixedSeedClock clock;
    BoxMeasurer m;
    m.gradient_image = ridge_gradient();
    const cv::Point2f o = GetParam().origin;
    const float s = GetParam().side;
    m.coarse_corners = {o, o + cv::Point2f(s, 0), o + cv::Point2f(s, s), o + cv::Point2f(0, s)};
    std::vector<cv::Vec4f> lines;
    bool ok = true;
    const std::string out = console_capture::stdout_of([&] { ok = m.fit_refined_lines(lines); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, GetParam().line);
    EXPECT_TRUE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitRefinedLinesFailure,
    testing::Values(
        // Length 10: steps 2 to 7, six pixels.
        RefinedFailure{"SideOfTen", {300, 200}, 10, " ransac_fitline points less than 10;\n"},
        // Every sample off the image: every step contributes (0, 0).
        RefinedFailure{"OffTheImage", {2000, 2000}, 100, "ransac_fitline error; \n"}),
    [](const testing::TestParamInfo<RefinedFailure>& info) { return info.param.name; });

std::vector<cv::Vec4f> square_lines() {
    // Sides of the square (10, 20) - (50, 60), each from corner k to corner k + 1.
    return {cv::Vec4f(1, 0, 10, 20), cv::Vec4f(0, 1, 50, 20), cv::Vec4f(-1, 0, 50, 60),
            cv::Vec4f(0, -1, 10, 60)};
}

TEST(CalFourLinesIntersection, CornerKJoinsLineKAndTheNext) {
    BoxMeasurer m;
    std::vector<cv::Point2f> corners;
    ASSERT_TRUE(m.cal_four_lines_intersection(square_lines(), corners));
    EXPECT_EQ(corners, (std::vector<cv::Point2f>{{50, 20}, {50, 60}, {10, 60}, {10, 20}}));
}

// The output list is not cleared: four new corners join the stale one, giving five. The size check
// then fails, but the five entries stay in the list.
TEST(CalFourLinesIntersection, AppendsToAListThatAlreadyHoldsPoints) {
    BoxMeasurer m;
    std::vector<cv::Point2f> corners = {{1, 1}};
    bool ok = true;
    const std::string out = console_capture::stdout_of(
        [&] { ok = m.cal_four_lines_intersection(square_lines(), corners); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "cal_four_lines_intersection not equal to 4; \n");
    EXPECT_EQ(corners.size(), 5u);
}

// An exactly parallel pair and one differing by 1e-7 in slope are both reported as out of range.
// In both cases nothing is appended.
TEST(CalFourLinesIntersection, RejectsCornersOfParallelOrNearlyParallelLines) {
    std::vector<cv::Vec4f> parallel = square_lines();
    parallel[1] = cv::Vec4f(1, 0, 50, 20);  // runs along line 0
    std::vector<cv::Vec4f> nearly = square_lines();
    nearly[1] = cv::Vec4f(1, 1e-7f, 50, 20);
    for (const std::vector<cv::Vec4f>& lines : {parallel, nearly}) {
        BoxMeasurer m;
        std::vector<cv::Point2f> corners;
        bool ok = true;
        const std::string out =
            console_capture::stdout_of([&] { ok = m.cal_four_lines_intersection(lines, corners); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "cal_four_lines_intersection corners out of range; \n");
        EXPECT_TRUE(corners.empty());
    }
}

}  // namespace
