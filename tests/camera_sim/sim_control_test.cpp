// The test controls: device lists, injected failures, the call log and
// handed-over frame sets.
#include <string>
#include <vector>

#include "camera_sim/status_codes.h"
#include "tests/camera_sim/sim_fixture.h"

namespace {

using SimControl = SimTest;

// First call with nullptr only sets count; the second fills count records and is skipped for zero,
// leaving an empty list, then the device types are returned in listed order.
std::vector<int> listed_types() {
    int count = 0;
    EXPECT_EQ(FindDevice(&count, nullptr), 0);
    std::vector<DeviceRecord> records(static_cast<size_t>(count));
    if (count > 0) {
        EXPECT_EQ(FindDevice(&count, records.data()), 0);
    }
    std::vector<int> types;
    for (const DeviceRecord& r : records) types.push_back(r.device_type);
    return types;
}

TEST_F(SimControl, DevicesComeFromTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        std::vector<int> types;
    };
    const std::vector<Case> table = {
        {nullptr, {1}}, {"1,4", {1, 4}}, {"8", {8}}, {"", {}}, {"3, 2,x,6", {3, 2, 6}}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        // ScopedEnv restores the variable at the end of each pass; the reset and InitSDK come
        // after it is set, so each value takes effect.
        ScopedEnv env("QUORVALE_SIM_DEVICES", c.value);
        qvsim::reset();
        ASSERT_EQ(InitSDK(), 0);
        EXPECT_EQ(listed_types(), c.types);
    }
}

TEST_F(SimControl, InjectedFailuresHitTheNamedCallAndDevice) {
    qvsim::set_devices({1, 1});
    qvsim::fail_call("InitSDK", -100);
    EXPECT_EQ(InitSDK(), -100);
    int count = 0;
    // The injected failure leaves the library uninitialised, so later calls see kNotInitialised;
    // injecting code 0 then lets InitSDK succeed.
    EXPECT_EQ(FindDevice(&count, nullptr), qvsim::kNotInitialised);  // InitSDK never happened
    qvsim::fail_call("InitSDK", 0);
    ASSERT_EQ(InitSDK(), 0);

    // The third argument limits the failure to device 2: device 1 still opens, and device 2 stays
    // closed, hence kDeviceNotOpen.
    qvsim::fail_call("OpenDevice", 7, 2);
    DeviceRecord first{}, second{};
    first.device_id = 1;
    second.device_id = 2;
    EXPECT_EQ(OpenDevice(&first), 0);
    EXPECT_EQ(OpenDevice(&second), 7);
    bool on = false;
    EXPECT_EQ(GetMirror(2, &on), qvsim::kDeviceNotOpen);

    qvsim::fail_call("GetLastFrameData", 3);
    ASSERT_EQ(StartStreaming(1, STREAM_TYPE_DEPTH), 0);
    // The pause gives the stream time to produce a set, so that once failures are cleared
    // GetLastFrameData returns 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    FrameSet* set = nullptr;
    EXPECT_EQ(GetLastFrameData(1, &set), 3);
    EXPECT_EQ(set, nullptr);
    qvsim::clear_failures();
    EXPECT_EQ(GetLastFrameData(1, &set), 0);
    EXPECT_EQ(OpenDevice(&second), 0);
}

TEST_F(SimControl, CallLogHoldsEveryCallWithItsIntegerArguments) {
    qvsim::set_devices({1});
    int length = 0;
    GetSDKVersion(&length, nullptr);
    InitSDK();
    DeviceRecord record{};
    record.device_id = 1;
    OpenDevice(&record);
    SetFrameResolution(1, 2, 2);
    SetFrameResolution(1, 4, 4);
    StartStreaming(1, 2);
    SetMirror(1, true);
    SetIntegralTime(1, 5000);  // failed calls are logged too
    GetIntric(9, 2, nullptr);
    IntrinsicsRecord intrinsics{};
    GetIntric(1, 2, &intrinsics);
    StopStreaming(1);
    UnInitSDK();

    // Only integer arguments are logged, pointers are left out and true appears as 1; calls that
    // fail, such as GetIntric on unknown device 9, are logged too.
    const std::vector<std::pair<std::string, std::vector<long long>>> expected = {
        {"GetSDKVersion", {}},
        {"InitSDK", {}},
        {"OpenDevice", {1}},
        {"SetFrameResolution", {1, 2, 2}},
        {"SetFrameResolution", {1, 4, 4}},
        {"StartStreaming", {1, 2}},
        {"SetMirror", {1, 1}},
        {"SetIntegralTime", {1, 5000}},
        {"GetIntric", {9, 2}},
        {"GetIntric", {1, 2}},
        {"StopStreaming", {1}},
        {"UnInitSDK", {}},
    };
    const std::vector<qvsim::CallRecord> log = qvsim::call_log();
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].name, expected[i].first) << i;
        EXPECT_EQ(log[i].args, expected[i].second) << i;
    }
    qvsim::clear_call_log();
    EXPECT_TRUE(qvsim::call_log().empty());
}

// Pushed sets queue per device and come back first in, first out, each once, even with no stream;
// once the queue is empty a device that does not stream gives kNotStreaming.
TEST_F(SimControl, PushedSetsComeBackExactlyOnceEachInOrder) {
    open_devices({1});
    const std::vector<FrameInfo> infos = {{FRAME_TYPE_IR, 1, 2}, {FRAME_TYPE_DEPTH, 2, 1}};
    const std::vector<uint8_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
    qvsim::push_frame_set(1, infos, samples);
    qvsim::push_frame_set(1, {{FRAME_TYPE_RAW, 1, 1}}, {9, 9});
    qvsim::push_frame_set(42, infos, samples);  // unknown device: ignored

    FrameSet* set = nullptr;
    ASSERT_EQ(GetLastFrameData(1, &set), 0);  // even though the device does not stream
    ASSERT_EQ(set->frame_count, 2);
    EXPECT_EQ(set->frame_infos[0].frame_type, FRAME_TYPE_IR);
    EXPECT_EQ(set->frame_infos[1].height, 2);
    EXPECT_EQ(std::vector<uint8_t>(set->samples, set->samples + 8), samples);
    ASSERT_EQ(GetLastFrameData(1, &set), 0);
    ASSERT_EQ(set->frame_count, 1);
    EXPECT_EQ(set->samples[1], 9);
    EXPECT_EQ(GetLastFrameData(1, &set), qvsim::kNotStreaming);
}

TEST_F(SimControl, ResetRestoresTheDefaults) {
    open_devices({4, 4});
    ASSERT_EQ(SetMirror(1, true), 0);
    qvsim::fail_call("FindDevice", 5);
    qvsim::reset();
    int count = 0;
    // kNotInitialised rather than the injected 5 shows reset also cleared the failures.
    EXPECT_EQ(FindDevice(&count, nullptr), qvsim::kNotInitialised);
    ScopedEnv env("QUORVALE_SIM_DEVICES", nullptr);
    qvsim::reset();
    ASSERT_EQ(InitSDK(), 0);
    EXPECT_EQ(listed_types(), std::vector<int>{1});
    DeviceRecord record{};
    record.device_id = 1;
    ASSERT_EQ(OpenDevice(&record), 0);
    bool mirror = true;
    ASSERT_EQ(GetMirror(1, &mirror), 0);
    EXPECT_FALSE(mirror);
    // InitSDK, FindDevice twice in listed_types, OpenDevice and GetMirror; the earlier FindDevice
    // came before the second reset.
    EXPECT_EQ(qvsim::call_log().size(), 5u);  // only the calls since the reset
}

}  // namespace
