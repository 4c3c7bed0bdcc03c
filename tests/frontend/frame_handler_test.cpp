// process_frame_data on frame sets built in the test, with real windows:
// which window receives which picture, the frame counts, byte offsets, the
// registered path and the robustness against odd frame descriptions.
#include "frontend/frame_handler.h"

#include <gtest/gtest.h>
#include <opencv2/highgui/highgui_c.h>

#include <map>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "camera_sim/sim_control.h"
#include "frontend/frame_observer.h"
#include "frontend/globals.h"
#include "tests/frontend/overlay_reference.h"
#include "tests/support/console_capture.h"
#include "tests/support/frame_sets.h"

namespace {

// shown holds a copy of the last picture sent to each window by name. shows counts every show,
// including repeated shows to the same window.
std::map<std::string, cv::Mat> shown;
int shows = 0;

// The observer receives each picture the handler shows. Cloning keeps the stored picture
// independent of any buffer the handler reuses afterwards.
void remember_shown(const char* name, const cv::Mat& image) {
    shown[name] = image.clone();
    ++shows;
}

// These are all the windows the handler may draw into for device 1. SetUp creates each of them and
// TearDown destroys each of them.
const char* const kAllWindows[] = {"raw_1", "depth_1",      "ir_1",
                                   "RGB_1", "RGBD_depth_1", "RGBD_RGB_1"};

class FrameHandler : public testing::Test {
protected:
    // The simulator is reset before device 1 is listed and opened. The global maps and the click
    // are cleared afterwards, so each test starts with no stream type, count, rate or save flag,
    // and with the click at (-1, -1), the value a button release leaves.
    void SetUp() override {
        // Device 1 is open, so registration and colouring can run.
        qvsim::reset();
        qvsim::set_devices({1});
        InitSDK();
        int count = 0;
        // The first call, with a null record array, only reports the count. The second call fills
        // a vector sized to that count.
        FindDevice(&count, nullptr);
        std::vector<DeviceRecord> records(count);
        FindDevice(&count, records.data());
        ASSERT_EQ(count, 1);
        ASSERT_EQ(OpenDevice(&records[0]), 0);
        stream_types.clear();
        frame_counts.clear();
        device_fps.clear();
        save_raw_flags.clear();
        clicked_point = cv::Point(-1, -1);
        shown.clear();
        shows = 0;
        set_show_observer(remember_shown);
        for (const char* name : kAllWindows) cv::namedWindow(name, cv::WINDOW_AUTOSIZE);
    }
    void TearDown() override {
        set_show_observer(nullptr);
        for (const char* name : kAllWindows) cv::destroyWindow(name);
        // Letting highgui handle pending events makes the window destruction take effect before
        // the next test creates the same names.
        cv::waitKey(1);
    }
};

// Two pictures count as equal only when they have the same size and type and their largest
// per-element difference is zero.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// The mask is 255 exactly where a pixel is the overlay's yellow, BGR (0, 255, 255), and 0
// everywhere else.
cv::Mat yellow_mask(const cv::Mat& view) {
    cv::Mat mask;
    cv::inRange(view, cv::Scalar(0, 255, 255), cv::Scalar(0, 255, 255), mask);
    return mask;
}

// All four frame kinds are shown once each, but frame_counts rises only for the raw and depth
// frames, giving 2. The infrared constant 7 halves, rounding down, to 3.
TEST_F(FrameHandler, EachFrameKindReachesItsWindowAndOnlyRawAndDepthAreCounted) {
    stream_types[1] = STREAM_TYPE_DEPTH_IR_RGB;
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 16, 8, ramp_frame(16, 8))
        .add(FRAME_TYPE_DEPTH, 16, 8, ramp_frame(16, 8, 1000))
        .add(FRAME_TYPE_IR, 16, 8, constant_frame(16, 8, 7))
        .add_yuyv(16, 8, uniform_yuyv(16, 8, 128, 128, 128));
    process_frame_data(1, frames.set());

    EXPECT_EQ(frame_counts[1], 2);
    ASSERT_EQ(shown.count("raw_1"), 1u);
    ASSERT_EQ(shown.count("depth_1"), 1u);
    ASSERT_EQ(shown.count("ir_1"), 1u);
    ASSERT_EQ(shown.count("RGB_1"), 1u);
    EXPECT_EQ(shows, 4);
    EXPECT_EQ(shown["ir_1"].at<uint8_t>(3, 3), 3);
    EXPECT_EQ(shown["RGB_1"].type(), CV_8UC3);
    EXPECT_EQ(shown["depth_1"].size(), cv::Size(16, 8));
}

// Without a stream_types entry for device 1, nothing is shown and no frame_counts entry is created
// at all.
TEST_F(FrameHandler, ASetWithoutStreamEntryIsIgnored) {
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 4, 4, ramp_frame(4, 4));
    process_frame_data(1, frames.set());
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(frame_counts.count(1), 0u);
}

// The depth frame comes after an infrared frame of the same size. The measurer receiving exactly
// the depth samples shows that they were read after the infrared bytes.
TEST_F(FrameHandler, ADepthFrameBehindAnInfraredFrameIsReadAtItsOwnOffset) {
    stream_types[1] = STREAM_TYPE_DEPTH_IR;
    const std::vector<uint16_t> depth = ramp_frame(640, 480, 900);
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_IR, 640, 480, constant_frame(640, 480, 7))
        .add(FRAME_TYPE_DEPTH, 640, 480, depth);
    process_frame_data(1, frames.set());
    EXPECT_EQ(box_measurer.depth_data, depth);
    EXPECT_EQ(shown.count("depth_1"), 1u);
    EXPECT_EQ(shown.count("ir_1"), 1u);
}

// The raw picture from a set holding only the raw frame is the reference. Putting a 6x2 frame of
// type RGB, 9, 0 or -1 in front must not change the raw picture, so the handler steps over each
// leading frame's bytes whatever its type.
TEST_F(FrameHandler, FramesBehindColourAndUnknownFramesKeepTheirOffsets) {
    stream_types[1] = STREAM_TYPE_RAW;
    const std::vector<uint16_t> raw = ramp_frame(8, 6, 40);

    FrameSetBuilder alone;
    alone.add(FRAME_TYPE_RAW, 8, 6, raw);
    process_frame_data(1, alone.set());
    const cv::Mat expected = shown["raw_1"];

    for (int leading_type : {static_cast<int>(FRAME_TYPE_RGB), 9, 0, -1}) {
        SCOPED_TRACE(leading_type);
        shown.clear();
        FrameSetBuilder behind;
        behind.add(leading_type, 6, 2, constant_frame(6, 2, 60000)).add(FRAME_TYPE_RAW, 8, 6, raw);
        process_frame_data(1, behind.set());
        ASSERT_EQ(shown.count("raw_1"), 1u);
        EXPECT_TRUE(same(shown["raw_1"], expected));
    }
}

// The frames added with add_empty, each with a zero or negative width or height, are neither shown
// nor counted. Only the last 4x4 depth frame produces a show and a count.
TEST_F(FrameHandler, FramesWithoutPixelsShowNothingAndAreNotCounted) {
    stream_types[1] = STREAM_TYPE_DEPTH_IR_RGB;
    FrameSetBuilder frames;
    frames.add_empty(FRAME_TYPE_RAW, 0, 4)
        .add_empty(FRAME_TYPE_DEPTH, 640, 0)
        .add_empty(FRAME_TYPE_IR, -3, -5)
        .add_empty(FRAME_TYPE_RGB, -2, 4)
        .add(FRAME_TYPE_DEPTH, 4, 4, constant_frame(4, 4, 1500));
    process_frame_data(1, frames.set());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(frame_counts[1], 1);
    EXPECT_EQ(shown["depth_1"].size(), cv::Size(4, 4));
}

// A 640x480 frame goes to the measurer first. The 320x240 frame that follows is counted and shown
// as the plain grey view, while the measurer keeps the first frame's samples.
TEST_F(FrameHandler, ADepthFrameOfAnotherSizeIsShownGreyAndCountedButNotMeasured) {
    stream_types[1] = STREAM_TYPE_DEPTH;
    const std::vector<uint16_t> kept = constant_frame(640, 480, 1100);
    FrameSetBuilder measurable;
    measurable.add(FRAME_TYPE_DEPTH, 640, 480, kept);
    process_frame_data(1, measurable.set());

    const std::vector<uint16_t> small = ramp_frame(320, 240, 700);
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_DEPTH, 320, 240, small);
    process_frame_data(1, frames.set());
    EXPECT_EQ(frame_counts[1], 2);
    EXPECT_EQ(box_measurer.depth_data, kept);
    EXPECT_TRUE(same(shown["depth_1"], overlay_reference::grey_view(small.data(), 320, 240)));
}

// The first pass runs with the click at (-1, -1), so it gives only the grey view. The second pass
// adds the readout for (50, 30), whose sample is depth[30 * 64 + 50], that is depth[1970], drawn
// for a frame 48 rows high.
TEST_F(FrameHandler, TheReadoutShowsTheSampleUnderTheClickOfTheDepthFrameItself) {
    stream_types[1] = STREAM_TYPE_DEPTH_IR;
    const std::vector<uint16_t> depth = ramp_frame(64, 48, 900);
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_IR, 64, 48, constant_frame(64, 48, 7))
        .add(FRAME_TYPE_DEPTH, 64, 48, depth);
    process_frame_data(1, frames.set());
    cv::Mat expected = overlay_reference::grey_view(depth.data(), 64, 48);
    EXPECT_TRUE(same(shown["depth_1"], expected));

    clicked_point = cv::Point(50, 30);
    process_frame_data(1, frames.set());
    overlay_reference::draw_readout(expected, clicked_point, 48, depth[30 * 64 + 50]);
    EXPECT_TRUE(same(shown["depth_1"], expected));
}

// The raw overlay writes the width before the height, "640x480", unlike the registered view.
TEST_F(FrameHandler, TheRawViewCarriesTheRateWidthFirst) {
    stream_types[1] = STREAM_TYPE_RAW;
    device_fps[1] = 30;
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 640, 480, constant_frame(640, 480, 5));
    process_frame_data(1, frames.set());

    // A frame of one value normalises to black, so only the text is drawn.
    cv::Mat width_first(480, 640, CV_8UC3, cv::Scalar::all(0));
    overlay_reference::draw_rate(width_first, "640x480 fps:30");
    EXPECT_TRUE(same(shown["raw_1"], width_first));
}

// Showing into a name with no window neither creates one nor reaches the observer. A raw frame for
// the destroyed raw_1 window is still counted.
TEST_F(FrameHandler, ShowingNeverCreatesAWindow) {
    const cv::Mat image(4, 4, CV_8UC3, cv::Scalar::all(9));
    show_in_window("no_such_window", image);
    EXPECT_EQ(cvGetWindowHandle("no_such_window"), nullptr);
    EXPECT_EQ(shows, 0);

    // After key s destroyed a device's raw window, its raw frames show nowhere.
    cv::destroyWindow("raw_1");
    cv::waitKey(1);
    stream_types[1] = STREAM_TYPE_RAW;
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 4, 4, ramp_frame(4, 4));
    process_frame_data(1, frames.set());
    EXPECT_EQ(cvGetWindowHandle("raw_1"), nullptr);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(frame_counts[1], 1);
}

// A frame set delivered through the observer's interface method has the same effects as calling
// process_frame_data directly.
TEST_F(FrameHandler, TheObserverHandsItsSetsToTheHandler) {
    stream_types[1] = STREAM_TYPE_RAW;
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_RAW, 4, 4, ramp_frame(4, 4));
    FrameObserver observer;
    Quorvale::IQVFrameObserver& notified = observer;
    notified.OnFrame(1, frames.set());
    EXPECT_EQ(shown.count("raw_1"), 1u);
    EXPECT_EQ(frame_counts[1], 1);
}

// ---- Registered depth and colour ----------------------------------------

FrameSetBuilder registered_set(int colour_width, int colour_height) {
    // The set pairs a 640x480 depth ramp starting at 600 with a uniform colour frame of the
    // requested size, using the YUYV values that make pure red.
    FrameSetBuilder frames;
    frames.add(FRAME_TYPE_DEPTH, 640, 480, ramp_frame(640, 480, 600))
        .add_yuyv(colour_width, colour_height,
                  uniform_yuyv(colour_width, colour_height, 81, 90, 240));
    return frames;
}

// failing_call names the simulator call made to fail with code 7, or is null when no call should
// fail. shown says whether the registered windows receive pictures, and coloured says whether the
// depth view is coloured or left as the grey fallback.
struct RegisteredCase {
    const char* failing_call;
    bool shown;
    bool coloured;
};

class RegisteredPath : public FrameHandler, public testing::WithParamInterface<RegisteredCase> {};

TEST_P(RegisteredPath, ShowsDepthAndColourInTheRegisteredWindows) {
    const RegisteredCase c = GetParam();
    stream_types[1] = STREAM_TYPE_RGBD;
    device_fps[1] = 30;
    if (c.failing_call != nullptr) qvsim::fail_call(c.failing_call, 7);
    FrameSetBuilder frames = registered_set(640, 360);
    process_frame_data(1, frames.set());

    if (!c.shown) {
        EXPECT_EQ(shows, 0);
        EXPECT_EQ(frame_counts[1], 0);
        return;
    }
    EXPECT_EQ(frame_counts[1], 1);
    ASSERT_EQ(shown.count("RGBD_depth_1"), 1u);
    ASSERT_EQ(shown.count("RGBD_RGB_1"), 1u);
    const cv::Mat depth = shown["RGBD_depth_1"];
    // The registered depth view takes the colour frame's size, 640x360, not the depth frame's
    // 640x480.
    EXPECT_EQ(depth.size(), cv::Size(640, 360));
    EXPECT_EQ(depth.type(), CV_8UC3);
    EXPECT_EQ(shown["RGBD_RGB_1"].size(), cv::Size(640, 360));
    EXPECT_EQ(shown["RGBD_RGB_1"].type(), CV_8UC3);

    // Height first: "360x640 fps:30".
    cv::Mat height_first(360, 640, CV_8UC3, cv::Scalar::all(0));
    overlay_reference::draw_rate(height_first, "360x640 fps:30");
    // These are the yellow pixels in the top 40 rows of the registered depth view, where the rate
    // overlay sits.
    cv::Mat overlay_area = yellow_mask(depth)(cv::Rect(0, 0, 640, 40));
    // In the grey fallback, the yellow in the whole depth view must equal the yellow of the
    // overlay alone on black. Below the text, rows 100 to 359 must have equal blue and red
    // channels.
    if (!c.coloured) {
        // The grey fallback holds no yellow of its own.
        EXPECT_TRUE(same(yellow_mask(depth), yellow_mask(height_first)));
        cv::Mat channels[3];
        cv::split(depth(cv::Rect(0, 100, 640, 260)), channels);
        EXPECT_EQ(cv::norm(channels[0], channels[2], cv::NORM_INF), 0.0);
    } else {
        cv::Mat channels[3];
        cv::split(depth, channels);
        EXPECT_GT(cv::norm(channels[0], channels[2], cv::NORM_INF), 0.0);
        cv::Mat expected_overlay = yellow_mask(height_first)(cv::Rect(0, 0, 640, 40));
        cv::Mat missing;
        cv::bitwise_and(expected_overlay, ~overlay_area, missing);
        EXPECT_EQ(cv::countNonZero(missing), 0);
    }
}

// If GetDepthColor fails, both windows are still shown but the depth view is grey. If GetRGBD
// fails, nothing is shown or counted.
INSTANTIATE_TEST_SUITE_P(Failures, RegisteredPath,
                         testing::Values(RegisteredCase{nullptr, true, true},
                                         RegisteredCase{"GetDepthColor", true, false},
                                         RegisteredCase{"GetRGBD", false, false}));

// In RGBD mode, a set holding only depth or only colour produces no show and no count.
TEST_F(FrameHandler, ARegisteredSetWithoutColourOrDepthIsIgnored) {
    stream_types[1] = STREAM_TYPE_RGBD;
    FrameSetBuilder depth_only;
    depth_only.add(FRAME_TYPE_DEPTH, 640, 480, ramp_frame(640, 480));
    process_frame_data(1, depth_only.set());
    FrameSetBuilder colour_only;
    colour_only.add_yuyv(640, 480, uniform_yuyv(640, 480, 81, 90, 240));
    process_frame_data(1, colour_only.set());
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(frame_counts[1], 0);
}

}  // namespace

namespace {

struct MouseCase {
    int event;
    int flags;
    const char* printed;
    cv::Point point_after;
};

class DepthMouse : public testing::TestWithParam<MouseCase> {};

// The click starts at (5, 6) so the test can tell cases that leave it alone from those that set it
// to (123, 45) or clear it to (-1, -1).
TEST_P(DepthMouse, LeftButtonSelectsAndReleaseClears) {
    const MouseCase c = GetParam();
    clicked_point = cv::Point(5, 6);
    EXPECT_EQ(
        console_capture::stdout_of([&] { on_depth_mouse(c.event, 123, 45, c.flags, nullptr); }),
        c.printed);
    EXPECT_EQ(clicked_point, c.point_after);
}

// Pressing the left button, or moving with the left-button flag set even when Ctrl is also held,
// prints the point and selects it. Releasing the left button clears the point without printing.
// Other events change nothing.
INSTANTIATE_TEST_SUITE_P(
    Events, DepthMouse,
    testing::Values(MouseCase{cv::EVENT_LBUTTONDOWN, 0, "x:123 y:45\n", {123, 45}},
                    MouseCase{
                        cv::EVENT_MOUSEMOVE, cv::EVENT_FLAG_LBUTTON, "x:123 y:45\n", {123, 45}},
                    MouseCase{cv::EVENT_MOUSEMOVE,
                              cv::EVENT_FLAG_LBUTTON | cv::EVENT_FLAG_CTRLKEY,
                              "x:123 y:45\n",
                              {123, 45}},
                    MouseCase{cv::EVENT_MOUSEMOVE, 0, "", {5, 6}},
                    MouseCase{cv::EVENT_LBUTTONUP, 0, "", {-1, -1}},
                    MouseCase{cv::EVENT_RBUTTONDOWN, 0, "", {5, 6}},
                    MouseCase{cv::EVENT_LBUTTONDBLCLK, 0, "", {5, 6}}));

}  // namespace
