// The pictures the frame handler builds from single frames: grey, infrared,
// colour and depth views, the frame-rate overlay and the clicked-point
// readout.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "tests/support/frame_sets.h"

namespace {

// Colours are in OpenCV's BGR order, so yellow is full green plus full red.
const cv::Vec3b kYellow(0, 255, 255);
const cv::Vec3b kWhite(255, 255, 255);

// Equal lower and upper bounds give a mask that is 255 only where a pixel matches the colour
// exactly.
cv::Mat pixels_of_colour(const cv::Mat& view, const cv::Vec3b& colour) {
    cv::Mat mask;
    cv::inRange(view, cv::Scalar(colour[0], colour[1], colour[2]),
                cv::Scalar(colour[0], colour[1], colour[2]), mask);
    return mask;
}

// Returns an empty Rect when no pixel is set, so callers can test the result with empty().
cv::Rect bounds_of(const cv::Mat& mask) {
    std::vector<cv::Point> points;
    cv::findNonZero(mask, points);
    return points.empty() ? cv::Rect() : cv::boundingRect(points);
}

// The Mat constructor takes rows first, hence height before width.
cv::Mat black_view(int width, int height) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
}

TEST(GreyView, NormalisesByTheFramesOwnRangeIntoThreeEqualChannels) {
    const std::vector<uint16_t> frame{1000, 2000, 3000, 5000};
    const cv::Mat view = make_grey_view(frame.data(), 2, 2);
    ASSERT_EQ(view.type(), CV_8UC3);
    ASSERT_EQ(view.size(), cv::Size(2, 2));
    // The frame's minimum 1000 maps to 0 and its maximum 5000 to 255.
    EXPECT_EQ(view.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(view.at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
    // Row 0, column 1 holds 2000: (2000 - 1000) / 4000 * 255 = 63.75, which rounds to 64.
    EXPECT_EQ(view.at<cv::Vec3b>(0, 1), cv::Vec3b(64, 64, 64));
}

// Examples: 7 halves to 3, 509 to 254, 510 to 255, and 511 and 65535 halve above 255 and are
// capped.
TEST(IrView, HalvesRoundingDownAndCapsAt255) {
    const std::vector<uint16_t> frame{0, 1, 7, 300, 509, 510, 511, 65535};
    const cv::Mat view = make_ir_view(frame.data(), 8, 1);
    ASSERT_EQ(view.type(), CV_8UC1);
    const std::vector<uint8_t> expected{0, 0, 3, 150, 254, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(view.begin<uint8_t>(), view.end<uint8_t>()), expected);
}

TEST(ColourView, ConvertsYuyvToBgr) {
    // Y 81, U 90, V 240 is pure red in video range.
    const std::vector<uint8_t> yuyv = uniform_yuyv(4, 2, 81, 90, 240);
    const cv::Mat view = make_colour_view(yuyv.data(), 4, 2);
    ASSERT_EQ(view.type(), CV_8UC3);
    ASSERT_EQ(view.size(), cv::Size(4, 2));
    // Row 1, column 3 is the last pixel, the second of its YUYV pair.
    const cv::Vec3b pixel = view.at<cv::Vec3b>(1, 3);
    EXPECT_LT(pixel[0], 10);   // blue
    EXPECT_LT(pixel[1], 10);   // green
    EXPECT_GT(pixel[2], 240);  // red
}

// The buffers hold 16 samples, enough for every size tried, so an empty result comes from the size
// checks and not from a short buffer.
TEST(Views, FramesWithoutPixelsOrWithAnOddYuyvWidthGiveNoPicture) {
    const std::vector<uint16_t> frame(16, 100);
    const std::vector<uint8_t> yuyv(32, 100);
    for (const cv::Size size : {cv::Size(0, 4), cv::Size(4, 0), cv::Size(-2, 4), cv::Size(4, -3)}) {
        SCOPED_TRACE(testing::Message() << size);
        EXPECT_TRUE(make_grey_view(frame.data(), size.width, size.height).empty());
        EXPECT_TRUE(make_ir_view(frame.data(), size.width, size.height).empty());
        EXPECT_TRUE(make_colour_view(yuyv.data(), size.width, size.height).empty());
        EXPECT_TRUE(make_depth_view(frame.data(), size.width, size.height).empty());
    }
    // Width 3 is rejected because YUYV stores pixels in pairs.
    EXPECT_TRUE(make_colour_view(yuyv.data(), 3, 2).empty());
}

// Only a 640x480 frame reaches box_measurer; the 320x240 frame must give exactly the grey view and
// leave depth_data as the first frame left it.
TEST(DepthView, OtherSizesAreShownGreyWithoutReachingTheMeasurer) {
    const std::vector<uint16_t> kept = constant_frame(640, 480, 1200);
    cv::Mat measured = make_depth_view(kept.data(), 640, 480);
    EXPECT_EQ(measured.size(), cv::Size(640, 480));
    EXPECT_EQ(box_measurer.depth_data, kept);

    const std::vector<uint16_t> small = ramp_frame(320, 240, 500);
    const cv::Mat view = make_depth_view(small.data(), 320, 240);
    ASSERT_EQ(view.size(), cv::Size(320, 240));
    EXPECT_EQ(cv::norm(view, make_grey_view(small.data(), 320, 240), cv::NORM_INF), 0.0);
    EXPECT_EQ(box_measurer.depth_data, kept);
}

TEST(DepthView, MeasurableFramesShowThePreparedPictureWithItsCentreMark) {
    const std::vector<uint16_t> frame = constant_frame(640, 480, 0);
    const cv::Mat view = make_depth_view(frame.data(), 640, 480);
    ASSERT_EQ(view.type(), CV_8UC3);
    // On an all-zero frame the centre pixel, row 240 and column 320, must be pure green.
    EXPECT_EQ(view.at<cv::Vec3b>(240, 320), cv::Vec3b(0, 255, 0));
}

TEST(FpsOverlay, TouchesTheTopEdgeCentredInYellow) {
    cv::Mat view = black_view(640, 480);
    draw_fps_overlay(view, 640, 480, 30);
    int baseline = 0;
    // Measured with the same text, font, scale and thickness the overlay is checked against, so
    // its centred start is 320 minus half the width.
    const cv::Size text =
        cv::getTextSize("640x480 fps:30", cv::FONT_HERSHEY_COMPLEX, 1.0, 2, &baseline);
    const cv::Rect drawn = bounds_of(pixels_of_colour(view, kYellow));
    ASSERT_FALSE(drawn.empty());
    EXPECT_NEAR(drawn.x, 320 - text.width / 2, 3);
    EXPECT_NEAR(drawn.x + drawn.width, 320 - text.width / 2 + text.width, 3);
    EXPECT_LE(drawn.y, 2);
    EXPECT_LE(drawn.y + drawn.height, text.height + baseline + 2);
    // Nothing but the overlay's colour was drawn.
    cv::Mat any;
    cv::cvtColor(view, any, cv::COLOR_BGR2GRAY);
    // Every non-black pixel must be exactly yellow, so no blended or other-coloured pixels were
    // drawn.
    EXPECT_EQ(cv::countNonZero(any), cv::countNonZero(pixels_of_colour(view, kYellow)));
}

TEST(FpsOverlay, TextOrderFollowsTheArguments) {
    cv::Mat first = black_view(640, 480);
    cv::Mat second = black_view(640, 480);
    draw_fps_overlay(first, 640, 480, 30);
    // Swapping width and height changes the text from 640x480 to 480x640, so the two pictures must
    // differ.
    draw_fps_overlay(second, 480, 640, 30);
    EXPECT_GT(cv::norm(first, second, cv::NORM_L1), 0.0);
}

struct ReadoutCase {
    cv::Point click;
    bool drawn;
    int text_column;  // first column the text may use
};

class ClickedPointReadout : public testing::TestWithParam<ReadoutCase> {};

TEST_P(ClickedPointReadout, DrawsTextAndMarkerOnlyForPointsInsideTheFrame) {
    const ReadoutCase c = GetParam();
    const std::vector<uint16_t> frame = constant_frame(640, 480, 1234);
    cv::Mat view = black_view(640, 480);
    draw_clicked_point(view, frame.data(), 640, 480, c.click);
    const cv::Mat white = pixels_of_colour(view, kWhite);
    // Clicks on row or column 0 and at or past the frame's edge (640, 480, -1) must draw no white
    // pixel.
    if (!c.drawn) {
        EXPECT_EQ(cv::countNonZero(white), 0);
        return;
    }
    // The marker: the circle of radius 3 around the click.
    EXPECT_EQ(white.at<uint8_t>(c.click.y, c.click.x + 3), 255);
    EXPECT_EQ(white.at<uint8_t>(c.click.y - 3, c.click.x), 255);
    // The text: to the right of its start column, above the click's row.
    cv::Mat text_area = white.clone();
    // A filled disc of radius 4 erases the radius 3 marker, leaving only the text's white pixels.
    cv::circle(text_area, c.click, 4, cv::Scalar(0), cv::FILLED);
    const cv::Rect text = bounds_of(text_area);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.x, c.text_column);
    // The text must start within 12 columns of the expected column.
    EXPECT_LT(text.x, c.text_column + 12);
    EXPECT_LT(text.y, c.click.y);
}

// For the click at column 600 the text starts at 470, that is 480 rows minus 10; for the click at
// 300 it starts at the click's own column.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickedPointReadout,
    testing::Values(ReadoutCase{{600, 100}, true, 470},  // clamped to rows - 10
                    ReadoutCase{{300, 200}, true, 300}, ReadoutCase{{0, 100}, false, 0},
                    ReadoutCase{{100, 0}, false, 0}, ReadoutCase{{-1, -1}, false, 0},
                    ReadoutCase{{640, 100}, false, 0}, ReadoutCase{{100, 480}, false, 0}));

}  // namespace
