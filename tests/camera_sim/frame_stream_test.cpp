// Frame sets: their timing, their frames per stream type and resolution, and
// what the depth frames show.
#include <algorithm>
#include <cmath>
#include <vector>

#include "camera_sim/status_codes.h"
#include "tests/camera_sim/sim_fixture.h"

namespace {

using FrameStream = SimTest;

// Median of the 5 x 5 patch around (cx, cy). nth_element places the 13th smallest of the 25 values
// at index 12, so a few dropouts or noisy samples cannot move it. There is no bounds check: the
// centre must lie at least 2 pixels inside the frame.
uint16_t patch_median(const std::vector<uint16_t>& frame, int width, int cx, int cy) {
    std::vector<uint16_t> values;
    for (int y = cy - 2; y <= cy + 2; ++y) {
        for (int x = cx - 2; x <= cx + 2; ++x) values.push_back(frame[y * width + x]);
    }
    std::nth_element(values.begin(), values.begin() + 12, values.end());
    return values[12];
}

TEST_F(FrameStream, ANewSetEveryThirtiethOfASecond) {
    using Clock = std::chrono::steady_clock;
    open_devices({1});
    const Clock::time_point start = Clock::now();
    // A loaded machine (or a sanitizer build) may be slow between two calls;
    // "no newer set" is only asked for while the frame period cannot have
    // turned since the stream started (frames are due at 33.3 and 66.7 ms).
    const auto before_ms = [start](int ms) {
        return Clock::now() - start < std::chrono::milliseconds(ms);
    };
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
    FrameSet* set = nullptr;
    int result = GetLastFrameData(1, &set);
    // The first poll comes right after the start. The first frame is due at 33.3 ms, so "no new
    // frame" is checked only while under 30 ms have passed.
    if (before_ms(30)) {
        EXPECT_EQ(result, qvsim::kNoNewFrame);  // the first exposure is not done
    }
    // After 40 ms the first frame (33.3 ms) is done, but the second (66.7 ms) is not. The poll
    // after it must then see no newer set, checked only before 64 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_EQ(GetLastFrameData(1, &set), 0);
    ASSERT_NE(set, nullptr);
    const std::vector<uint16_t> first = frame_samples(set, 0);
    result = GetLastFrameData(1, &set);
    if (before_ms(64)) {
        EXPECT_EQ(result, qvsim::kNoNewFrame);
    }
    // 34 more ms puts the clock past 74 ms, beyond the 66.7 ms frame, so a new set is due.
    std::this_thread::sleep_for(std::chrono::milliseconds(34));
    ASSERT_EQ(GetLastFrameData(1, &set), 0);
    EXPECT_NE(frame_samples(set, 0), first);  // each frame has its own noise
}

// One row of the composition table: the device and stream type, the resolution settings made
// before the start, and the frames expected in order.
struct Composition {
    int device_type;
    int stream_type;
    std::vector<std::pair<int, int>> settings;  // (frame type, code) before the start
    std::vector<FrameInfo> frames;              // frame type, height, width
};

// Order matters: frame i of the set must match entry i in type, height and width. A different
// frame count fails at once.
bool same_infos(const FrameSet* set, const std::vector<FrameInfo>& expected) {
    if (set->frame_count != static_cast<int>(expected.size())) return false;
    for (size_t i = 0; i < expected.size(); ++i) {
        const FrameInfo& a = set->frame_infos[i];
        const FrameInfo& b = expected[i];
        if (a.frame_type != b.frame_type || a.height != b.height || a.width != b.width)
            return false;
    }
    return true;
}

TEST_F(FrameStream, FramesOfEachStreamTypeAndResolution) {
    // Frames default to 640 x 480. Depth code 1 gives 320 x 240, and type 4 with code 4 gives 1280
    // x 720. Device type 5 offers only code 1, so its frames are 320 x 240 with no setting.
    const std::vector<Composition> table = {
        {1, 1, {}, {{1, 480, 640}}},
        {1, 1, {{1, 1}}, {{1, 240, 320}}},
        {1, 2, {}, {{2, 480, 640}}},
        {1, 2, {{2, 1}}, {{2, 240, 320}}},
        {1, 3, {{4, 4}}, {{4, 720, 1280}}},
        {1, 4, {}, {{2, 480, 640}, {3, 480, 640}}},
        {1, 5, {{4, 4}}, {{2, 480, 640}, {4, 720, 1280}}},
        {1, 6, {{2, 1}, {4, 4}}, {{2, 240, 320}, {3, 480, 640}, {4, 720, 1280}}},
        {1, 7, {}, {{2, 480, 640}, {4, 480, 640}}},
        {2, 7, {{2, 2}, {4, 4}}, {{2, 480, 640}, {4, 720, 1280}}},
        {4, 4, {{2, 2}}, {{2, 480, 640}, {3, 480, 640}}},
        {5, 2, {{2, 1}}, {{2, 240, 320}}},
        {5, 4, {}, {{2, 240, 320}, {3, 240, 320}}},
    };
    for (const Composition& c : table) {
        SCOPED_TRACE(testing::Message()
                     << "device " << c.device_type << " stream " << c.stream_type);
        qvsim::reset();
        open_devices({c.device_type});
        for (const auto& s : c.settings) ASSERT_EQ(SetFrameResolution(1, s.first, s.second), 0);
        ASSERT_EQ(StartStreaming(1, c.stream_type), 0);
        const FrameSet* set = next_set(1);
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(same_infos(set, c.frames));
        // The last byte of the last frame is part of the library's buffer.
        size_t bytes = 0;
        // Each sample takes 2 bytes in every frame, so the byte count covers all frames placed one
        // after another.
        for (const FrameInfo& f : c.frames) bytes += 2u * f.width * f.height;
        // Through a volatile read, the access is not optimised away. An address-checking build
        // would then flag a sample buffer shorter than the frames it describes.
        volatile uint8_t last = set->samples[bytes - 1];
        (void)last;
    }
}

TEST_F(FrameStream, ResolutionChangesTakeEffectAtTheNextStart) {
    open_devices({1});
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
    // A resolution set while streaming leaves the running stream at 640 wide. ChangeStreaming
    // restarts it with depth at 320 x 240, while infrared stays 640 x 480.
    ASSERT_EQ(SetFrameResolution(1, FRAME_TYPE_DEPTH, RESOLUTION_CODE_1), 0);
    const FrameSet* set = next_set(1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->frame_infos[0].width, 640);
    ASSERT_EQ(ChangeStreaming(1, STREAM_TYPE_DEPTH_IR), 0);
    set = next_set(1);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(same_infos(set, {{2, 240, 320}, {3, 480, 640}}));
}

TEST_F(FrameStream, DepthShowsTheBoxOnTheFloor) {
    open_devices({1});
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH_IR), 0);
    const FrameSet* set = next_set(1);
    ASSERT_NE(set, nullptr);
    const std::vector<uint16_t> depth = frame_samples(set, 0);
    const std::vector<uint16_t> ir = frame_samples(set, 1);
    // The row through the principal point meets the floor 1200 mm away.
    EXPECT_NEAR(patch_median(depth, 640, 30, 231), 1200, 4);
    EXPECT_NEAR(patch_median(depth, 640, 610, 231), 1200, 4);
    // The optical axis meets the box top 250 mm above the floor.
    EXPECT_NEAR(patch_median(depth, 640, 323, 231), 946, 4);
    // Infrared falls with distance: the box top is brighter than the floor.
    const int top = patch_median(ir, 640, 323, 231);
    const int floor = patch_median(ir, 640, 30, 231);
    EXPECT_GT(top, floor);
    EXPECT_GT(floor, 200);
    EXPECT_LT(top, 1200);
    // A few dropouts, not many.
    const auto zeros = std::count(depth.begin(), depth.end(), 0);
    EXPECT_GT(zeros, 50);
    EXPECT_LT(zeros, 6000);
}

TEST_F(FrameStream, IntegrationTimeAndFilterSetTheNoise) {
    open_devices({1});
    // Each call sets the integration time and filter, then starts the stream again before taking a
    // frame.
    auto noise_at = [&](int integral_time, bool filter) {
        EXPECT_EQ(SetIntegralTime(1, integral_time), 0);
        EXPECT_EQ(SetFilter(1, filter), 0);
        EXPECT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
        const FrameSet* set = next_set(1);
        const std::vector<uint16_t> depth = frame_samples(set, 0);
        // Spread on a floor row, where the true depth is constant (1200 mm).
        double sum = 0.0;
        int n = 0;
        for (int x = 10; x < 150; ++x) {
            const int d = depth[231 * 640 + x];
            if (d == 0) continue;
            sum += (d - 1200.0) * (d - 1200.0);
            ++n;
        }
        // RMS deviation from the true 1200 mm over columns 10 to 149 of row 231, with dropouts
        // skipped. n stays well above zero given the few dropouts.
        return std::sqrt(sum / n);
    };
    const double plain = noise_at(800, false);
    EXPECT_NEAR(plain, 1.5, 0.5);
    // Shorter integration is noisier. At 100 the spread must exceed twice the spread at 1500, and
    // filtering must bring it below 75% of the plain spread.
    EXPECT_GT(noise_at(100, false), 2.0 * noise_at(1500, false));
    EXPECT_LT(noise_at(800, true), 0.75 * plain);
}

TEST_F(FrameStream, TrailFilterDropsTheMixedPixelsAtDepthSteps) {
    qvsim::BoxScene scene = qvsim::default_camera_scene();
    // Noise and dropouts are off, so the row gives exact counts: any zero comes from the filter,
    // and any in-between depth from the edge.
    scene.noise_mm = 0.0f;
    scene.dropout_fraction = 0.0f;
    qvsim::set_scene(scene);
    open_devices({1});
    for (bool filter : {true, false}) {
        SCOPED_TRACE(filter);
        ASSERT_EQ(SetTrailFilter(1, filter), 0);
        ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
        const std::vector<uint16_t> depth = frame_samples(next_set(1), 0);
        // The row through the principal point steps from the floor onto the box top and back.
        int lost = 0, mixed = 0;
        for (int x = 0; x < 640; ++x) {
            const int d = depth[231 * 640 + x];
            lost += d == 0;
            mixed += d > 975 && d < 1170;
        }
        // The row crosses two depth steps. With the trail filter, the edge pixel at each becomes
        // 0. Without it, each keeps a value between box top and floor (975 to 1170 mm).
        EXPECT_EQ(lost, filter ? 2 : 0);
        EXPECT_EQ(mixed, filter ? 0 : 2);
    }
}

TEST_F(FrameStream, MirrorAndFlipTurnTheImages) {
    qvsim::BoxScene scene = qvsim::default_camera_scene();
    scene.noise_mm = 0.0f;
    scene.dropout_fraction = 0.0f;
    // The zero noise and dropouts set above let the mirrored and flipped frames be compared sample
    // for sample.
    scene.box_center_x_mm = 250.0f;  // off centre, so that turning shows
    qvsim::set_scene(scene);
    open_devices({1});

    for (int stream : {STREAM_TYPE_RAW, STREAM_TYPE_DEPTH}) {
        SCOPED_TRACE(stream);
        ASSERT_EQ(SetMirror(1, false), 0);
        ASSERT_EQ(SetFlip(1, false), 0);
        ASSERT_EQ(StartStreaming(1, stream), 0);
        const std::vector<uint16_t> plain = frame_samples(next_set(1), 0);
        ASSERT_EQ(SetMirror(1, true), 0);
        // Mirror and flip change the next set without a restart of the stream.
        const std::vector<uint16_t> mirrored = frame_samples(next_set(1), 0);
        ASSERT_EQ(SetFlip(1, true), 0);
        ASSERT_EQ(SetMirror(1, false), 0);
        const std::vector<uint16_t> flipped = frame_samples(next_set(1), 0);
        ASSERT_NE(plain, mirrored);
        int mirror_mismatch = 0, flip_mismatch = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Mirroring maps column x to 639 - x. Flipping, with mirror back off, maps row y
                // to 479 - y.
                mirror_mismatch += plain[y * 640 + x] != mirrored[y * 640 + 639 - x];
                flip_mismatch += plain[y * 640 + x] != flipped[(479 - y) * 640 + x];
            }
        }
        EXPECT_EQ(mirror_mismatch, 0);
        EXPECT_EQ(flip_mismatch, 0);
    }
}

TEST_F(FrameStream, TwoDevicesStreamIndependently) {
    open_devices({1, 5});
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
    // Device 2 is type 5, whose only resolution code is 1, so its depth frames are 320 wide.
    // Device 1 keeps 640.
    ASSERT_EQ(SetFrameResolution(2, FRAME_TYPE_DEPTH, RESOLUTION_CODE_1), 0);
    ASSERT_EQ(StartStreaming(2, STREAM_TYPE_DEPTH), 0);
    const FrameSet* first = next_set(1);
    const FrameSet* second = next_set(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each device has its own frame set, not a shared one.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->frame_infos[0].width, 640);
    EXPECT_EQ(second->frame_infos[0].width, 320);
}

}  // namespace
