// The pictures the frame handler builds from single frames: grey, infrared,
// colour and depth views, the frame-rate overlay and the clicked-point
// readout.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "geometry/depth_frame.h"
#include "tests/frontend/overlay_reference.h"
#include "tests/support/frame_sets.h"

namespace {

// Yellow is the rate overlay's colour and white is the readout's colour.
const cv::Vec3b kYellow(0, 255, 255);
const cv::Vec3b kWhite(255, 255, 255);

// The mask is 255 exactly where a pixel equals the given BGR colour and 0 everywhere else.
cv::Mat pixels_of_colour(const cv::Mat& view, const cv::Vec3b& colour) {
    cv::Mat mask;
    cv::inRange(view, cv::Scalar(colour[0], colour[1], colour[2]),
                cv::Scalar(colour[0], colour[1], colour[2]), mask);
    return mask;
}

// The result is the bounding rectangle of the mask's nonzero pixels, or an empty rectangle when
// there are none.
cv::Rect bounds_of(const cv::Mat& mask) {
    std::vector<cv::Point> points;
    cv::findNonZero(mask, points);
    return points.empty() ? cv::Rect() : cv::boundingRect(points);
}

cv::Mat black_view(int width, int height) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
}

// The frame's own minimum 1000 maps to 0 and its maximum 5000 to 255. The value 2000 sits a
// quarter of the way up the range: 1000/4000 * 255 = 63.75, which rounds to 64.
TEST(GreyView, NormalisesByTheFramesOwnRangeIntoThreeEqualChannels) {
    const std::vector<uint16_t> frame{1000, 2000, 3000, 5000};
    cv::Mat view;
    geom::minmax_gray_view(cv::Mat(2, 2, CV_16UC1, const_cast<uint16_t*>(frame.data())), view);
    ASSERT_EQ(view.type(), CV_8UC3);
    ASSERT_EQ(view.size(), cv::Size(2, 2));
    EXPECT_EQ(view.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(view.at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(view.at<cv::Vec3b>(0, 1), cv::Vec3b(64, 64, 64));
}

// Each value is halved, rounding down, then capped at 255. For example 7 gives 3, 509 gives 254,
// 510 gives 255, and 511 and 65535 give 255 through the cap.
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
    const cv::Vec3b pixel = view.at<cv::Vec3b>(1, 3);
    EXPECT_LT(pixel[0], 10);   // blue
    EXPECT_LT(pixel[1], 10);   // green
    EXPECT_GT(pixel[2], 240);  // red
}

// A zero or negative width or height gives an empty picture from every view builder. A YUYV frame
// 3 pixels wide also gives none, because YUYV stores pixels in pairs. minmax_gray_view empties an
// output that was already allocated when its input is empty.
TEST(Views, FramesWithoutPixelsOrWithAnOddYuyvWidthGiveNoPicture) {
    const std::vector<uint16_t> frame(16, 100);
    const std::vector<uint8_t> yuyv(32, 100);
    for (const cv::Size size : {cv::Size(0, 4), cv::Size(4, 0), cv::Size(-2, 4), cv::Size(4, -3)}) {
        SCOPED_TRACE(testing::Message() << size);
        EXPECT_TRUE(make_ir_view(frame.data(), size.width, size.height).empty());
        EXPECT_TRUE(make_colour_view(yuyv.data(), size.width, size.height).empty());
        EXPECT_TRUE(make_depth_view(frame.data(), size.width, size.height).empty());
    }
    EXPECT_TRUE(make_colour_view(yuyv.data(), 3, 2).empty());
    cv::Mat grey(2, 2, CV_8UC3);
    geom::minmax_gray_view(cv::Mat(), grey);
    EXPECT_TRUE(grey.empty());
}

// A 640x480 frame reaches the measurer. A 320x240 frame is shown as the library's grey view while
// the measurer keeps the earlier samples.
TEST(DepthView, OtherSizesAreShownGreyWithoutReachingTheMeasurer) {
    const std::vector<uint16_t> kept = constant_frame(640, 480, 1200);
    cv::Mat measured = make_depth_view(kept.data(), 640, 480);
    EXPECT_EQ(measured.size(), cv::Size(640, 480));
    EXPECT_EQ(box_measurer.depth_data, kept);

    const std::vector<uint16_t> small = ramp_frame(320, 240, 500);
    const cv::Mat view = make_depth_view(small.data(), 320, 240);
    ASSERT_EQ(view.size(), cv::Size(320, 240));
    EXPECT_EQ(cv::norm(view, overlay_reference::grey_view(small.data(), 320, 240), cv::NORM_INF),
              0.0);
    EXPECT_EQ(box_measurer.depth_data, kept);
}

// The grey picture of frames the measurer does not take, against the
// library's normalisation, 8-bit conversion and grey to BGR.
struct GreyCase {
    const char* name;
    int width, height;
    int content;  // 0 zeros, 1 all 65535, 2 random full range, 3 narrow and high, 4 extremes
};

class GreyViewOfFrames : public testing::TestWithParam<GreyCase> {};

// Each case runs with five seeds. Content 3 keeps values in a narrow high band, for example 64000
// to 64099 with seed 1, which tests the normalisation over a small range.
TEST_P(GreyViewOfFrames, IsPixelForPixelTheLibrarysNormalisedView) {
    const GreyCase c = GetParam();
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        cv::RNG rng(seed);
        std::vector<uint16_t> frame(static_cast<size_t>(c.width) * c.height);
        for (uint16_t& v : frame) {
            const int r = rng.uniform(0, 65536);
            v = static_cast<uint16_t>(c.content == 0   ? 0
                                      : c.content == 1 ? 65535
                                      : c.content == 2 ? r
                                      : c.content == 3 ? 64000 + r % (100 * static_cast<int>(seed))
                                                       : (r % 2) * 65535);
        }
        const cv::Mat view = make_depth_view(frame.data(), c.width, c.height);
        const cv::Mat expected = overlay_reference::grey_view(frame.data(), c.width, c.height);
        ASSERT_EQ(view.size(), expected.size());
        ASSERT_EQ(view.type(), expected.type());
        EXPECT_EQ(cv::norm(view, expected, cv::NORM_INF), 0.0) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GreyViewOfFrames,
    testing::Values(GreyCase{"Zeros", 320, 240, 0}, GreyCase{"AllMax", 320, 240, 1},
                    GreyCase{"Random", 320, 240, 2}, GreyCase{"NarrowHigh", 320, 240, 3},
                    GreyCase{"Extremes", 64, 48, 4}, GreyCase{"OddRandom", 37, 23, 2},
                    GreyCase{"OddNarrowHigh", 41, 17, 3}, GreyCase{"OnePixel", 1, 1, 2},
                    GreyCase{"ThreePixels", 3, 1, 3}, GreyCase{"WideRandom", 1280, 720, 2}),
    [](const testing::TestParamInfo<GreyCase>& info) { return info.param.name; });

// For an all-zero measurable frame, the centre pixel at row 240, column 320 is pure green, which
// is the centre mark.
TEST(DepthView, MeasurableFramesShowThePreparedPictureWithItsCentreMark) {
    const std::vector<uint16_t> frame = constant_frame(640, 480, 0);
    const cv::Mat view = make_depth_view(frame.data(), 640, 480);
    ASSERT_EQ(view.type(), CV_8UC3);
    EXPECT_EQ(view.at<cv::Vec3b>(240, 320), cv::Vec3b(0, 255, 0));
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

struct RateCase {
    cv::Size view;
    int first;
    int second;
    int rate;
    const char* text;
};

class FpsOverlay : public testing::TestWithParam<RateCase> {};

// The overlay must match the reference text pixel for pixel, with the numbers in the order they
// were passed, and its yellow must reach within two rows of the top.
TEST_P(FpsOverlay, WritesTheNumbersInTheirOrderCentredOnTheTopEdge) {
    const RateCase c = GetParam();
    cv::Mat view = black_view(c.view.width, c.view.height);
    draw_fps_overlay(view, c.first, c.second, c.rate);
    cv::Mat expected = black_view(c.view.width, c.view.height);
    overlay_reference::draw_rate(expected, c.text);
    EXPECT_TRUE(same(view, expected)) << c.text;
    // Yellow and touching the top edge.
    const cv::Rect drawn = bounds_of(pixels_of_colour(view, kYellow));
    EXPECT_LE(drawn.y, 2);
}

// The second row passes 480 then 640 for a 640x480 view and expects "480x640". This shows that the
// order comes from the arguments, not from the view's size.
INSTANTIATE_TEST_SUITE_P(Views, FpsOverlay,
                         testing::Values(RateCase{{640, 480}, 640, 480, 30, "640x480 fps:30"},
                                         RateCase{{640, 480}, 480, 640, 30, "480x640 fps:30"},
                                         RateCase{{320, 240}, 320, 240, 0, "320x240 fps:0"},
                                         RateCase{{64, 48}, 64, 48, 7, "64x48 fps:7"}));

struct ReadoutCase {
    cv::Size frame;
    cv::Point click;
    bool drawn;
    int text_column;  // where the text starts
};

class ClickedPointReadout : public testing::TestWithParam<ReadoutCase> {};

// The frame is a ramp, so every sample differs and the readout's text identifies which sample was
// read.
TEST_P(ClickedPointReadout, DrawsTextAndMarkerOnlyForPointsInsideTheFrame) {
    const ReadoutCase c = GetParam();
    // Every sample differs, so the readout shows which one it read.
    const std::vector<uint16_t> frame = ramp_frame(c.frame.width, c.frame.height, 300);
    cv::Mat view = black_view(c.frame.width, c.frame.height);
    draw_clicked_point(view, frame.data(), c.frame.width, c.frame.height, c.click);
    if (!c.drawn) {
        EXPECT_EQ(cv::countNonZero(pixels_of_colour(view, kWhite)), 0);
        return;
    }
    const int d = frame[static_cast<size_t>(c.click.y) * c.frame.width + c.click.x];
    cv::Mat expected = black_view(c.frame.width, c.frame.height);
    overlay_reference::draw_readout(expected, c.click, c.frame.height, d);
    EXPECT_TRUE(same(view, expected));
    // The text starts where the position rule puts it.
    cv::Mat text_area = pixels_of_colour(view, kWhite);
    // Blanking a filled circle of radius 4 at the click removes the marker from the white mask,
    // leaving only the text pixels.
    cv::circle(text_area, c.click, 4, cv::Scalar(0), cv::FILLED);
    const cv::Rect text = bounds_of(text_area);
    EXPECT_GE(text.x, c.text_column);
    EXPECT_LT(text.x, c.text_column + 12);
}

// A click on row 0, on column 0 or outside the frame draws nothing. Otherwise the text starts at
// the smaller of x and rows - 10. For example, x = 600 on 480 rows gives 470, and x = 50 on 48
// rows gives 38.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickedPointReadout,
    testing::Values(
        ReadoutCase{{640, 480}, {600, 100}, true, 470},  // at most rows - 10
        ReadoutCase{{640, 480}, {300, 200}, true, 300},
        ReadoutCase{{640, 480}, {470, 479}, true, 470}, ReadoutCase{{64, 48}, {50, 30}, true, 38},
        ReadoutCase{{640, 480}, {0, 100}, false, 0}, ReadoutCase{{640, 480}, {100, 0}, false, 0},
        ReadoutCase{{640, 480}, {-1, -1}, false, 0}, ReadoutCase{{640, 480}, {640, 100}, false, 0},
        ReadoutCase{{640, 480}, {100, 480}, false, 0}));

}  // namespace
