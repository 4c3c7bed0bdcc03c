// Every class of bad call gets its own nonzero code and leaves the library working.
#include <functional>
#include <string>
#include <vector>

#include "camera_sim/status_codes.h"
#include "tests/camera_sim/sim_fixture.h"

namespace {

using BadCalls = SimTest;

// One row of a bad-call table: a label for the failure message, a deferred call returning its
// status, and the status it must return.
struct BadCall {
    std::string label;
    std::function<int()> call;
    int expected;
};

// Uses EXPECT rather than ASSERT, so every row runs and each mismatch is reported under its own
// label.
void expect_codes(const std::vector<BadCall>& table) {
    for (const BadCall& c : table) EXPECT_EQ(c.call(), c.expected) << c.label;
}

TEST_F(BadCalls, BeforeInitAndAfterUnInit) {
    qvsim::set_devices({1});
    DeviceRecord record{};
    record.device_id = 1;
    FrameSet* set = nullptr;
    int count = 0;
    // The lambdas capture record, set and count by reference. The same table can then be run again
    // after the init and uninit cycle below. UnInitSDK itself also reports kNotInitialised when
    // nothing is initialised.
    const std::vector<BadCall> table = {
        {"FindDevice", [&] { return FindDevice(&count, nullptr); }, qvsim::kNotInitialised},
        {"OpenDevice", [&] { return OpenDevice(&record); }, qvsim::kNotInitialised},
        {"GetDeviceSN", [&] { return GetDeviceSN(1, &count, nullptr); }, qvsim::kNotInitialised},
        {"StartStreaming", [] { return StartStreaming(1, 2); }, qvsim::kNotInitialised},
        {"GetLastFrameData", [&] { return GetLastFrameData(1, &set); }, qvsim::kNotInitialised},
        {"UnInitSDK", [] { return UnInitSDK(); }, qvsim::kNotInitialised},
    };
    expect_codes(table);

    // A full init, open and start, then UnInitSDK while streaming. Running the table again shows
    // that uninit returns every call to the not-initialised answer.
    ASSERT_EQ(InitSDK(), 0);
    ASSERT_EQ(OpenDevice(&record), 0);
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
    ASSERT_EQ(UnInitSDK(), 0);
    expect_codes(table);

    // Init again: the device was closed by UnInitSDK.
    ASSERT_EQ(InitSDK(), 0);
    // After the new init, device 1 exists but is closed. Polling it gives kDeviceNotOpen rather
    // than kNotStreaming, and the out pointer keeps its null.
    EXPECT_EQ(GetLastFrameData(1, &set), qvsim::kDeviceNotOpen);
    EXPECT_EQ(set, nullptr);
}

TEST_F(BadCalls, UnknownOrUnopenedDevice) {
    // Two type-1 devices take ids 1 and 2, and only id 1 is opened. So 99 and 0 are unknown ids,
    // while 2 is known but not open.
    qvsim::set_devices({1, 1});
    ASSERT_EQ(InitSDK(), 0);
    DeviceRecord record{};
    record.device_id = 1;
    ASSERT_EQ(OpenDevice(&record), 0);
    bool on = false;
    int value = 0;
    const std::vector<BadCall> table = {
        {"OpenDevice 99",
         [&] {
             DeviceRecord unknown{};
             unknown.device_id = 99;
             return OpenDevice(&unknown);
         },
         qvsim::kUnknownDevice},
        {"GetMirror 99", [&] { return GetMirror(99, &on); }, qvsim::kUnknownDevice},
        {"SetIntegralTime 0", [] { return SetIntegralTime(0, 800); }, qvsim::kUnknownDevice},
        {"GetMirror 2", [&] { return GetMirror(2, &on); }, qvsim::kDeviceNotOpen},
        {"AddFilter 2", [] { return AddFilter(2, 4); }, qvsim::kDeviceNotOpen},
        {"GetIntegralTime 2", [&] { return GetIntegralTime(2, &value); }, qvsim::kDeviceNotOpen},
    };
    expect_codes(table);
}

// Each call lacks a required pointer, or gets a size or count that cannot be right (width 0, count
// -1). Every such call must return kInvalidArgument rather than touch memory.
TEST_F(BadCalls, NullPointersWhereABufferIsRequired) {
    open_devices({1});
    uint16_t depth[4] = {};
    uint8_t rgb[8] = {};
    uint8_t out_rgb[12] = {};
    int n = 0;
    const std::vector<BadCall> table = {
        {"GetSDKVersion", [] { return GetSDKVersion(nullptr, nullptr); }, qvsim::kInvalidArgument},
        {"FindDevice", [] { return FindDevice(nullptr, nullptr); }, qvsim::kInvalidArgument},
        {"OpenDevice", [] { return OpenDevice(nullptr); }, qvsim::kInvalidArgument},
        {"GetDeviceSN", [] { return GetDeviceSN(1, nullptr, nullptr); }, qvsim::kInvalidArgument},
        {"QueryDeviceSupportFrameType",
         [] { return QueryDeviceSupportFrameType(1, nullptr, nullptr); }, qvsim::kInvalidArgument},
        {"GetLastFrameData", [] { return GetLastFrameData(1, nullptr); }, qvsim::kInvalidArgument},
        {"GetIntric", [] { return GetIntric(1, 2, nullptr); }, qvsim::kInvalidArgument},
        {"GetIntegralTimeRange", [&] { return GetIntegralTimeRange(1, 2, &n, nullptr); },
         qvsim::kInvalidArgument},
        {"GetIntegralTime", [] { return GetIntegralTime(1, nullptr); }, qvsim::kInvalidArgument},
        {"GetFlip", [] { return GetFlip(1, nullptr); }, qvsim::kInvalidArgument},
        {"GetRGBD", [&] { return GetRGBD(1, 2, 2, depth, 2, 2, nullptr, 2, 2, depth, out_rgb); },
         qvsim::kInvalidArgument},
        {"GetDepthColor", [&] { return GetDepthColor(1, 4, depth, nullptr); },
         qvsim::kInvalidArgument},
        {"GetRGBD size 0", [&] { return GetRGBD(1, 0, 2, depth, 2, 2, rgb, 2, 2, depth, out_rgb); },
         qvsim::kInvalidArgument},
        {"GetDepthColor count -1", [&] { return GetDepthColor(1, -1, depth, out_rgb); },
         qvsim::kInvalidArgument},
    };
    expect_codes(table);
}

// Three devices, but the caller's capacity says 2. The call fails with kBufferTooSmall, yet fills
// ids 1 and 2 and leaves the count at 2.
TEST_F(BadCalls, BuffersSmallerThanNeeded) {
    open_devices({1, 1, 1});

    std::vector<DeviceRecord> records(3);
    records[2].device_id = 777;
    int count = 2;
    EXPECT_EQ(FindDevice(&count, records.data()), qvsim::kBufferTooSmall);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(records[1].device_id, 2u);
    EXPECT_EQ(records[2].device_id, 777u);  // never written past the count

    // The -1 sentinels show which entries were written. With room for one frame type, only
    // types[0] may change.
    int types[4] = {-1, -1, -1, -1};
    count = 1;
    EXPECT_EQ(QueryDeviceSupportFrameType(1, &count, types), qvsim::kBufferTooSmall);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(types[1], -1);
    // A negative capacity also gives kBufferTooSmall, and the count comes back as 0.
    count = -5;
    EXPECT_EQ(QueryDeviceSupportResolution(1, FRAME_TYPE_DEPTH, &count, types),
              qvsim::kBufferTooSmall);
    EXPECT_EQ(count, 0);

    // Five marks plus a terminator. "QV-SIM-0001" needs 11 characters plus its terminator, so a
    // length of 5 is too small.
    char text[6] = "#####";
    int length = 5;
    EXPECT_EQ(GetDeviceSN(1, &length, text), qvsim::kBufferTooSmall);
    // Unlike the list queries, the text query writes nothing into a short buffer. It only reports
    // the length needed.
    EXPECT_EQ(std::string(text), "#####");
    EXPECT_EQ(length, 12);  // the length needed, terminator included
}

TEST_F(BadCalls, UnsupportedValuesAndOutOfRangeSettings) {
    // Device 1 is type 1 and device 2 is type 3. Type 3 offers no colour frame, hence the colour
    // rows on device 2.
    open_devices({1, 3});
    int min = 0, max = 0;
    IntrinsicsRecord intrinsics{};
    const std::vector<BadCall> table = {
        {"depth code 4", [] { return SetFrameResolution(1, FRAME_TYPE_DEPTH, 4); },
         qvsim::kUnsupported},
        {"colour code 1", [] { return SetFrameResolution(1, FRAME_TYPE_RGB, 1); },
         qvsim::kUnsupported},
        {"frame type 9", [] { return SetFrameResolution(1, 9, 2); }, qvsim::kUnsupported},
        {"colour on type 3", [] { return SetFrameResolution(2, FRAME_TYPE_RGB, 2); },
         qvsim::kUnsupported},
        {"resolutions of type 9", [&] { return QueryDeviceSupportResolution(1, 9, &min, nullptr); },
         qvsim::kUnsupported},
        {"stream 8", [] { return StartStreaming(1, 8); }, qvsim::kUnsupported},
        {"stream 0", [] { return StartStreaming(1, 0); }, qvsim::kUnsupported},
        {"colour stream on type 3", [] { return StartStreaming(2, STREAM_TYPE_RGBD); },
         qvsim::kUnsupported},
        {"change while stopped", [] { return ChangeStreaming(1, 2); }, qvsim::kNotStreaming},
        {"intrinsics kind 1", [&] { return GetIntric(1, 1, &intrinsics); },
         qvsim::kInvalidArgument},
        {"range kind 3", [&] { return GetIntegralTimeRange(1, 3, &min, &max); },
         qvsim::kInvalidArgument},
        {"integration 99", [] { return SetIntegralTime(1, 99); }, qvsim::kOutOfRange},
        {"integration 1501", [] { return SetIntegralTime(1, 1501); }, qvsim::kOutOfRange},
        {"filter type 3", [] { return AddFilter(1, 3); }, qvsim::kUnsupported},
    };
    expect_codes(table);
    int value = 0;
    // None of the failed sets above changed the setting, so the default of 800 remains.
    ASSERT_EQ(GetIntegralTime(1, &value), 0);
    EXPECT_EQ(value, 800);
}

TEST_F(BadCalls, PollingADeviceThatDoesNotStream) {
    open_devices({1});
    FrameSet* set = nullptr;
    // Polling before any start gives kNotStreaming, as polling after a stop does below.
    EXPECT_EQ(GetLastFrameData(1, &set), qvsim::kNotStreaming);
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
    ASSERT_NE(next_set(1), nullptr);
    ASSERT_EQ(StopStreaming(1), 0);
    set = nullptr;
    EXPECT_EQ(GetLastFrameData(1, &set), qvsim::kNotStreaming);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(StopStreaming(1), 0);  // stopping twice is harmless
}

}  // namespace
