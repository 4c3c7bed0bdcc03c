// Registration of depth onto the colour frame, and the depth colour map.
#include <opencv2/imgproc.hpp>
#include <vector>

#include "tests/camera_sim/sim_fixture.h"

namespace {

using ImageCalls = SimTest;

// Result of registering depth onto the colour frame: both buffers have the colour frame's width
// and height, depth with one value per pixel and bgr with three bytes per pixel in row order;
// pixel() indexes in size_t, so for w = 1280 the pixel (640, 360) starts at byte (360 * 1280 +
// 640) * 3 = 1384320.
struct Registered {
    int w = 0;
    int h = 0;
    std::vector<uint16_t> depth;
    std::vector<uint8_t> bgr;
    const uint8_t* pixel(int x, int y) const { return &bgr[(static_cast<size_t>(y) * w + x) * 3]; }
};

// Expects frame 0 to be depth and frame 1 colour, with the colour bytes packed right after the
// 2-byte depth samples; depth is copied out with memcpy because samples is a byte pointer with no
// uint16_t alignment; a failing GetRGBD is reported but the zero-filled result is still returned.
Registered register_set(const FrameSet* set) {
    const FrameInfo& d = set->frame_infos[0];
    const FrameInfo& c = set->frame_infos[1];
    Registered r;
    r.w = c.width;
    r.h = c.height;
    r.depth.assign(static_cast<size_t>(r.w) * r.h, 0);
    r.bgr.assign(static_cast<size_t>(r.w) * r.h * 3, 0);
    std::vector<uint16_t> depth(static_cast<size_t>(d.width) * d.height);
    std::memcpy(depth.data(), set->samples, depth.size() * 2);
    const uint8_t* colour = set->samples + depth.size() * 2;
    EXPECT_EQ(GetRGBD(1, d.width, d.height, depth.data(), c.width, c.height, colour, r.w, r.h,
                      r.depth.data(), r.bgr.data()),
              0);
    return r;
}

TEST_F(ImageCalls, RegisteredDepthAndColourAgreeOnTheBox) {
    // Each resolution pass resets the simulator first, so the devices are opened and streamed
    // afresh.
    for (int colour_code : {RESOLUTION_CODE_2, RESOLUTION_CODE_4}) {
        SCOPED_TRACE(colour_code);
        qvsim::reset();
        open_devices({1});
        ASSERT_EQ(SetFrameResolution(1, FRAME_TYPE_RGB, colour_code), 0);
        ASSERT_EQ(StartStreaming(1, STREAM_TYPE_RGBD), 0);
        const FrameSet* set = next_set(1);
        ASSERT_NE(set, nullptr);
        const Registered r = register_set(set);
        // The frame centre lies on the box top; index 2 is red and index 0 blue, since the output
        // is BGR.
        const int cx = r.w / 2;
        const int cy = r.h / 2;
        // The box top in the middle: near, and cardboard brown.
        EXPECT_NEAR(r.depth[static_cast<size_t>(cy) * r.w + cx], 946, 12);
        EXPECT_GT(r.pixel(cx, cy)[2], r.pixel(cx, cy)[0] + 60);
        // The floor at the left edge: far, and grey.
        const int fx = r.w / 40;
        EXPECT_NEAR(r.depth[static_cast<size_t>(cy) * r.w + fx], 1200, 12);
        EXPECT_NEAR(r.pixel(fx, cy)[2], r.pixel(fx, cy)[0], 12);
    }
}

TEST_F(ImageCalls, ColourFrameDecodesWithTheStandardYuyvConversion) {
    open_devices({1});
    ASSERT_EQ(SetFrameResolution(1, FRAME_TYPE_RGB, RESOLUTION_CODE_4), 0);
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH_RGB), 0);
    const FrameSet* set = next_set(1);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->frame_infos[1].frame_type, FRAME_TYPE_RGB);
    // The colour frame starts after a 640x480 depth frame of 2 bytes per sample; at
    // RESOLUTION_CODE_4 it is 1280x720 YUYV, two bytes per pixel, hence the two-channel Mat over
    // the buffer without a copy.
    const uint8_t* yuyv = set->samples + 640 * 480 * 2;
    const cv::Mat packed(720, 1280, CV_8UC2, const_cast<uint8_t*>(yuyv));
    cv::Mat bgr;
    cv::cvtColor(packed, bgr, cv::COLOR_YUV2BGR_YUY2);
    const cv::Vec3b box = bgr.at<cv::Vec3b>(360, 640);
    const cv::Vec3b floor = bgr.at<cv::Vec3b>(360, 30);
    EXPECT_GT(box[2], box[0] + 60);  // brown: red well above blue
    EXPECT_NEAR(floor[2], floor[0], 12);
    EXPECT_GT(floor[1], 60);
    // GetRGBD's own decoding agrees with the standard one.
    const Registered r = register_set(set);
    // Same rows and columns compare directly because register_set's output has the colour frame's
    // 1280x720 size.
    for (int x : {30, 640, 1200}) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(r.pixel(x, 360)[c], bgr.at<cv::Vec3b>(360, x)[c], 3);
    }
}

// Outputs are prefilled with 7 so any pixel GetRGBD leaves unwritten fails the checks; every
// output depth must be one of the input values, never a blend of 0 and 1000, and the uniform 128
// YUYV input must come out as a grey near 130.
TEST_F(ImageCalls, RegistrationResamplesToAnyOutputSize) {
    open_devices({1});
    std::vector<uint16_t> depth(4 * 2, 1000);
    depth[0] = 0;
    const std::vector<uint8_t> yuyv(6 * 3 * 2, 128);  // odd-sized input is read safely
    std::vector<uint16_t> out_depth(5 * 7, 7);
    std::vector<uint8_t> out_bgr(5 * 7 * 3, 7);
    ASSERT_EQ(
        GetRGBD(1, 4, 2, depth.data(), 5, 3, yuyv.data(), 5, 7, out_depth.data(), out_bgr.data()),
        0);
    for (uint16_t d : out_depth) EXPECT_TRUE(d == 0 || d == 1000);
    for (uint8_t b : out_bgr) EXPECT_NEAR(b, 130, 3);
}

// Output byte 3i to 3i+2 is B, G, R of sample i: a zero sample gives black, 800 mostly red, 1600
// mostly green, 2400 mostly blue.
TEST_F(ImageCalls, DepthColourMapRunsFromRedNearToBlueFar) {
    open_devices({1});
    const uint16_t depth[4] = {0, 800, 1600, 2400};
    uint8_t bgr[12] = {};
    ASSERT_EQ(GetDepthColor(1, 4, depth, bgr), 0);
    EXPECT_EQ(bgr[0] + bgr[1] + bgr[2], 0);  // no return: black
    EXPECT_GT(bgr[5], 120);                  // nearest: red
    EXPECT_LT(bgr[3], 10);
    EXPECT_GT(bgr[7], 200);  // middle: green
    EXPECT_GT(bgr[9], 120);  // farthest: blue
    EXPECT_LT(bgr[11], 10);
}

}  // namespace
