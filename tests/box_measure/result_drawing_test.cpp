// Result drawing: bottom corners one box height along the normal, the
// twelve lines in their order and colours, and the three labels.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "box_measure/box_measurer.h"

namespace {

const cv::Vec3b kBlue(255, 0, 0);
const cv::Vec3b kGreen(0, 255, 0);
const cv::Vec3b kRed(0, 0, 255);

// A 200 x 200 mm square top face 1000 mm straight below the camera, seen
// with fx = fy = 500 and the principal point at the image centre.
void set_square_box(BoxMeasurer& m, float box_height) {
    m.intrinsics = {500.0f, 500.0f, 320.0f, 240.0f};
    m.plane.normal = Eigen::Vector3f(0, 0, 1);
    m.plane.d = -1000.0f;
    m.top_corners_3d = {{-100, -100, 1000}, {100, -100, 1000}, {100, 100, 1000}, {-100, 100, 1000}};
    m.top_corners = {{270, 190}, {370, 190}, {370, 290}, {270, 290}};
    m.box_length = 200.0f;
    m.box_width = 200.0f;
    m.box_height = box_height;
    m.display_image = cv::Mat(m.height, m.width, CV_8UC3, cv::Scalar::all(0));
}

cv::Vec3b at(const BoxMeasurer& m, const cv::Point2f& p) {
    return m.display_image.at<cv::Vec3b>(cvRound(p.y), cvRound(p.x));
}

// Pixels below the label band that carry the colour.
int count_colour(const cv::Mat& image, const cv::Vec3b& colour) {
    int count = 0;
    for (int r = 40; r < image.rows; ++r) {
        for (int c = 0; c < image.cols; ++c) count += image.at<cv::Vec3b>(r, c) == colour;
    }
    return count;
}

TEST(DrawBoxResult, BottomCornersLieOneHeightAlongTheNormal) {
    BoxMeasurer m;
    set_square_box(m, 250.0f);
    EXPECT_TRUE(m.draw_box_result());
    ASSERT_EQ(m.bottom_corners_3d.size(), 4u);
    ASSERT_EQ(m.bottom_corners.size(), 4u);
    EXPECT_EQ(m.bottom_corners_3d[2], cv::Point3f(100, 100, 1250));
    EXPECT_EQ(m.bottom_corners[2], cv::Point2f(360, 280));  // 100 / 1250 * 500 + centre
    EXPECT_EQ(m.bottom_corners[0], cv::Point2f(280, 200));
}

TEST(DrawBoxResult, CornerColoursFollowTheDrawingOrder) {
    BoxMeasurer m;
    set_square_box(m, 250.0f);
    m.draw_box_result();
    // Edges from entry 3 are drawn last: entry 0 keeps green on top and
    // blue at the bottom; every other corner ends with its red vertical.
    EXPECT_EQ(at(m, m.top_corners[0]), kGreen);
    EXPECT_EQ(at(m, m.bottom_corners[0]), kBlue);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(at(m, m.top_corners[k]), kRed) << k;
        EXPECT_EQ(at(m, m.bottom_corners[k]), kRed) << k;
    }
    // Mid-edge pixels: top edge green, bottom edge blue, vertical edge red.
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(190, 320), kGreen);
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(200, 320), kBlue);
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(285, 365), kRed);
}

TEST(DrawBoxResult, LabelsShowTruncatedValuesAtTheirOrigins) {
    BoxMeasurer m;
    set_square_box(m, 150.2f);
    m.box_length = 399.8f;
    m.box_width = 299.6f;
    m.draw_box_result();

    cv::Mat expected(m.height, m.width, CV_8UC3, cv::Scalar::all(0));
    const auto label = [&](const std::string& text, int x) {
        cv::putText(expected, text, cv::Point(x, 25), cv::FONT_HERSHEY_SIMPLEX, 0.6,
                    cv::Scalar(0, 0, 255), 1, cv::LINE_8);
    };
    label("L: 399mm", 25);
    label("W: 299mm", 238);
    label("H: 150mm", 451);
    const cv::Rect band(0, 0, m.width, 40);
    EXPECT_EQ(cv::norm(m.display_image(band), expected(band), cv::NORM_INF), 0.0);
}

TEST(DrawBoxResult, NegativeValuesTruncateTowardZero) {
    BoxMeasurer m;
    set_square_box(m, -0.7f);
    m.box_length = -12.9f;
    m.draw_box_result();
    cv::Mat expected(m.height, m.width, CV_8UC3, cv::Scalar::all(0));
    cv::putText(expected, "L: -12mm", cv::Point(25, 25), cv::FONT_HERSHEY_SIMPLEX, 0.6,
                cv::Scalar(0, 0, 255), 1, cv::LINE_8);
    cv::putText(expected, "H: 0mm", cv::Point(451, 25), cv::FONT_HERSHEY_SIMPLEX, 0.6,
                cv::Scalar(0, 0, 255), 1, cv::LINE_8);
    const cv::Rect left(0, 0, 200, 40);
    const cv::Rect right(440, 0, 200, 40);
    EXPECT_EQ(cv::norm(m.display_image(left), expected(left), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(m.display_image(right), expected(right), cv::NORM_INF), 0.0);
}

TEST(DrawBoxResult, CornerOutsideTheImageIsClippedAndTheOtherLinesDrawn) {
    BoxMeasurer m;
    set_square_box(m, 250.0f);
    m.top_corners[0] = cv::Point2f(-130.0f, 190.0f);
    EXPECT_TRUE(m.draw_box_result());
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(190, 0), kGreen);  // top edge 0-1 up to the border
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(190, 320), kGreen);
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(200, 320), kBlue);  // bottom edges untouched
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(285, 365), kRed);
}

TEST(DrawBoxResult, BottomBehindTheCameraIsNotDrawnButTheTopAndLabelsAre) {
    BoxMeasurer m;
    set_square_box(m, -1500.0f);  // bottom corners at Z = -500
    EXPECT_TRUE(m.draw_box_result());
    EXPECT_EQ(count_colour(m.display_image, kBlue), 0);
    EXPECT_EQ(count_colour(m.display_image, kRed), 0);
    EXPECT_GT(count_colour(m.display_image, kGreen), 300);
    EXPECT_GT(cv::countNonZero(m.display_image(cv::Rect(0, 0, m.width, 40)).reshape(1)), 0);
}

TEST(DrawBoxResult, NonFiniteCornerSkipsOnlyTheLinesThatNeedIt) {
    BoxMeasurer m;
    set_square_box(m, 250.0f);
    m.top_corners[1] = cv::Point2f(NAN, 190);
    m.top_corners_3d[3].z = INFINITY;
    EXPECT_TRUE(m.draw_box_result());
    // Top edges 0-1 and 1-2 and vertical 1 need top corner 1; bottom edges
    // 2-3 and 3-0 and vertical 3 need bottom corner 3. What is left:
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(240, 370), cv::Vec3b(0, 0, 0));  // top edge 1-2
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(290, 320), kGreen);              // top edge 2-3
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(200, 320), kBlue);               // bottom edge 0-1
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(240, 360), kBlue);               // bottom edge 1-2
    EXPECT_EQ(m.display_image.at<cv::Vec3b>(285, 365), kRed);                // vertical 2
}

TEST(DrawBoxResult, NonFiniteValuesStillGiveLabels) {
    BoxMeasurer m;
    set_square_box(m, 250.0f);
    m.box_length = NAN;
    m.box_width = 3.0e10f;
    EXPECT_TRUE(m.draw_box_result());
    EXPECT_GT(cv::countNonZero(m.display_image(cv::Rect(0, 0, 200, 40)).reshape(1)), 0);
}

}  // namespace
