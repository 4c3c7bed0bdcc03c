/*
 * Tests the counter's drawing output. It covers a depth view on the 8-bit canvas, track paths,
 * head boxes and candidate dots in fixed grey levels, a colour view with the totals, and the
 * per-frame view that process returns. Tests set counter state directly with the track_fixture
 * helpers, call the draw methods and read pixels back from canvas or color_view. The count and
 * process views are compared pixel for pixel with references built from the same OpenCV calls.
 */
#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "tests/person_counter/track_fixture.h"
#include "tests/support/grey_reference.h"
#include "tests/support/person_scene.h"

namespace {

using namespace tracks_test;

int pixels_at(const cv::Mat& image, int level) { return cv::countNonZero(image == level); }

TEST(CounterViews, DepthViewShowsDepthInSixteenths) {
    auto c = make_counter();
    std::vector<unsigned short> depth(profile::kPixels, 0);
    // Depth divided by 16, truncated and capped at 255: 4095 gives 255, 175 gives 10, 15 gives 0
    // and 16 gives 1.
    const unsigned short samples[] = {4095, 4096, 65535, 175, 15, 0, 16};
    const int expected[] = {255, 255, 255, 10, 0, 0, 1};
    for (int i = 0; i < 7; ++i) depth[i * 1000 + 7] = samples[i];
    // Prefilling with 99 shows that every canvas pixel is overwritten.
    c->canvas.setTo(99);
    ASSERT_TRUE(c->draw_depth_view(depth.data()));
    for (int i = 0; i < 7; ++i) {
        const int index = i * 1000 + 7;
        EXPECT_EQ(c->canvas.at<unsigned char>(index / profile::kWidth, index % profile::kWidth),
                  expected[i])
            << samples[i];
    }
    EXPECT_EQ(pixels_at(c->canvas, 99), 0) << "every pixel is replaced";
    EXPECT_FALSE(c->draw_depth_view(nullptr));
}

TEST(CounterViews, TrackWithOneBoxDrawsNothing) {
    auto c = make_counter();
    set_track(*c, 5, {200}, 300, 60, 60);
    EXPECT_TRUE(c->draw_tracks());
    // A track with a single centre has no segment to draw, so the canvas stays all zero.
    EXPECT_EQ(cv::countNonZero(c->canvas), 0);
}

TEST(CounterViews, TrackPathIsDrawnThroughItsCentres) {
    auto c = make_counter();
    Track& t = set_track(*c, 5, {100, 150, 200}, 300, 60, 60);
    // The segments run from (100, 100) to (150, 300) and from (150, 300) to (200, 300). Their
    // points (125, 200) and (175, 300) get level 210.
    t.center_cols = {100, 300, 300};
    c->draw_tracks();
    EXPECT_EQ(c->canvas.at<unsigned char>(175, 300), 210);
    EXPECT_EQ(c->canvas.at<unsigned char>(125, 200), 210);
    EXPECT_EQ(c->canvas.at<unsigned char>(300, 300), 0);
}

TEST(CounterViews, TrackLineKeepsInsideTheTrackWhateverTheCount) {
    auto c = make_counter();
    set_track(*c, 5, {100, 150, 200}, 300, 60, 60);
    // Any point count, including negative or huge ones, stays within the track's centres. Only a
    // slot outside 0 to kTrackSlots - 1 is refused.
    for (int n : {-3, 0, 1, 2, 7, 1000}) EXPECT_TRUE(c->draw_track_line(5, n)) << n;
    EXPECT_FALSE(c->draw_track_line(-1, 3));
    EXPECT_FALSE(c->draw_track_line(profile::kTrackSlots, 3));
}

TEST(CounterViews, HeadBoxesAndCandidatesAreDrawnInTheirGreyLevels) {
    auto c = make_counter();
    add_head_box(*c, 200, 300, 60, 60);
    c->zrc_list[0] = zrc{400, 100, 0};  // taken out of the queue, drawn all the same
    c->zrc_count = 1;
    c->draw_rects();
    c->draw_zrc_points();
    // Head boxes use level 220 and candidate dots use 200.
    EXPECT_EQ(c->canvas.at<unsigned char>(200, 300), 220) << "centre dot";
    EXPECT_EQ(c->canvas.at<unsigned char>(170, 300), 220) << "top edge";
    EXPECT_EQ(c->canvas.at<unsigned char>(400, 100), 200);
    EXPECT_EQ(c->canvas.at<unsigned char>(300, 500), 0);
}

TEST(CounterViews, CountViewShowsTheTotalsOverTheColouredCanvas) {
    auto c = make_counter();
    c->total_in = 3;
    c->total_out = 12;
    EXPECT_TRUE(c->draw_count_view());
    EXPECT_TRUE(c->draw_count_view());
    // drawn_frames counts each call.
    EXPECT_EQ(c->drawn_frames, 2);
    ASSERT_EQ(c->color_view.type(), CV_8UC3);
    EXPECT_EQ(c->color_view.rows, profile::kHeight);
    EXPECT_EQ(c->color_view.cols, profile::kWidth);

    cv::Mat expected;
    // The expected view is the rainbow colour map of the canvas with both totals in white.
    cv::applyColorMap(c->canvas, expected, cv::COLORMAP_RAINBOW);
    cv::putText(expected, "input:3", cv::Point(25, 25), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                cv::Scalar(255, 255, 255), 1, cv::LINE_8);
    cv::putText(expected, "output:12", cv::Point(25, 215), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                cv::Scalar(255, 255, 255), 1, cv::LINE_8);
    EXPECT_EQ(cv::norm(c->color_view, expected, cv::NORM_INF), 0.0);
}

// The view of each frame: the doubled copy normalised to grey levels as
// the library does with fused multiply-adds (the same on every processor),
// with the totals written over it.
TEST(CounterViews, ProcessViewIsTheNormalisedCopyWithTheTotals) {
    const person_scene::SceneSpec spec = person_scene::console_spec();
    std::vector<unsigned short> beyond_the_limit = person_scene::render(spec, {{240, 320}});
    // Every seventh sample is set past the input limit, so those samples turn into zeros in the
    // copy.
    for (size_t i = 0; i < beyond_the_limit.size(); i += 7) beyond_the_limit[i] = 60000;
    // Every sample from 100 to 1000: doubled, 1100 lies a hair below the
    // level 127.5 when the multiply-add is formed in two steps and on it when
    // fused, which rounds to 128.
    std::vector<unsigned short> scattered(profile::kPixels);
    for (size_t i = 0; i < scattered.size(); ++i) {
        scattered[i] = static_cast<unsigned short>(100 + i % 901);
    }
    const std::vector<std::vector<unsigned short>> frames = {
        scattered,
        person_scene::floor_frame(spec),
        person_scene::render(spec, {{120, 200}, {300, 420}}),
        beyond_the_limit,
        std::vector<unsigned short>(profile::kPixels, 0),
    };
    auto c = make_counter();
    // One counter serves every frame, so the totals written on the view are read back after each
    // process call.
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<unsigned short> depth = frames[f];
        std::vector<uint16_t> copy(depth.size());
        std::transform(depth.begin(), depth.end(), copy.begin(), [](unsigned short v) {
            // Samples above kInputLimit become 0 and all others are doubled, matching the copy the
            // view is normalised from.
            return static_cast<uint16_t>(v > profile::kInputLimit ? 0 : v * 2);
        });
        int in = 0, out = 0;
        cv::Mat view;
        ASSERT_TRUE(c->process(depth.data(), in, out, view));

        cv::Mat expected = grey_reference::levels(
            cv::Mat(profile::kHeight, profile::kWidth, CV_16UC1, copy.data()));
        // The frame view uses scale 1.0 and thickness 2 at rows 48 and 432, unlike the count view.
        cv::putText(expected, "input:" + std::to_string(c->total_in), cv::Point(25, 48),
                    cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 2, cv::LINE_8);
        cv::putText(expected, "output:" + std::to_string(c->total_out), cv::Point(25, 432),
                    cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 2, cv::LINE_8);
        ASSERT_EQ(view.type(), CV_8UC1);
        EXPECT_EQ(cv::norm(view, expected, cv::NORM_INF), 0.0) << "frame " << f;
    }
}

}  // namespace
