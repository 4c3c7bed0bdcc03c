// Key commands on every listed device, checked through the console lines,
// the stand-in's call log, injected failures, the maps and the windows.
#include "frontend/key_commands.h"

#include <gtest/gtest.h>
#include <opencv2/highgui/highgui_c.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <opencv2/highgui.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "camera_sim/sim_control.h"
#include "frontend/app.h"
#include "frontend/camera_setup.h"
#include "frontend/globals.h"
#include "tests/support/console_capture.h"

namespace {

// Failure code the tests inject; the stand-in's own codes are negative.
constexpr int kInjected = 42;

class KeyCommands : public testing::Test {
protected:
    void SetUp() override {
        qvsim::reset();
        stream_types.clear();
        key_p_flags.clear();
        key_q_flags.clear();
        save_raw_flags.clear();
        frame_counts.clear();
        device_fps.clear();
    }
    void TearDown() override {
        // destroyAllWindows only queues the close; waitKey(1) gives the HighGUI event loop a turn
        // so that window_exists in the next test does not see stale windows.
        cv::destroyAllWindows();
        cv::waitKey(1);
    }

    // Lists devices of the given types and sets each up as start-up does;
    // devices named in `unopened` fail to open.
    RunState start(const std::vector<int>& types, const std::vector<uint32_t>& unopened = {}) {
        // Devices get ids 1, 2, … in the order of `types`, which is why the tests address device
        // i+1 for entry i.
        qvsim::set_devices(types);
        // The third argument restricts the injected failure to that one device id, so the other
        // devices open normally.
        for (uint32_t id : unopened) qvsim::fail_call("OpenDevice", kInjected, id);
        InitSDK();
        RunState run;
        bool listed = false;
        // Start-up prints its own lines; capturing and discarding them keeps press() results
        // limited to the key's output.
        console_capture::stdout_of([&] {
            listed = list_devices(run);
            for (int i = 0; i < run.device_count; ++i) set_up_device(run, i);
        });
        EXPECT_TRUE(listed);
        // Failures injected for start-up and the calls it made are dropped here, so each test's
        // injections and call checks cover only its own key presses.
        qvsim::clear_failures();
        qvsim::clear_call_log();
        return run;
    }

    // Console output of one key.
    static std::string press(int key, RunState& run) {
        // Runs one key through the handler and returns exactly what it wrote to stdout, including
        // the empty string when the key is silent.
        return console_capture::stdout_of([&] { run_key_command(key, run); });
    }
};

// The logged calls of these names, as "Name(arg,arg)".
std::vector<std::string> calls(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const qvsim::CallRecord& call : qvsim::call_log()) {
        bool wanted = false;
        // A call is kept if its name equals any of the requested names.
        for (const char* name : names) wanted = wanted || call.name == name;
        if (!wanted) continue;
        std::string text = call.name + "(";
        for (size_t i = 0; i < call.args.size(); ++i) {
            // Every argument after the first is preceded by a comma; a call with no arguments
            // gives "Name()".
            text += (i == 0 ? "" : ",") + std::to_string(call.args[i]);
        }
        out.push_back(text + ")");
    }
    return out;
}

// Uses the C HighGUI lookup, which returns null when no window of that name exists.
bool window_exists(const char* name) { return cvGetWindowHandle(name) != nullptr; }

// ---- Switch toggles --------------------------------------------------------

struct ToggleCase {
    // The key that toggles the switch.
    int key;
    // Name of the getter, used both to inject failures and in the expected console text.
    const char* get;
    const char* set;
    // Name of the value as the handler prints it; 'f' and 't' both print "bFilter".
    const char* value_name;
};

class SwitchToggle : public KeyCommands, public testing::WithParamInterface<ToggleCase> {};

// The two lines one device prints when its switch goes from `from` to !from.
std::string toggle_lines(const ToggleCase& c, bool from) {
    // For from=true with the filter case this gives "GetFilter success, bFilter = 1\nSetFilter
    // success, bFilter = 0\n": the read shows the old value and the write shows the inverse.
    const std::string v = c.value_name;
    return std::string(c.get) + " success, " + v + " = " + (from ? "1" : "0") + "\n" + c.set +
           " success, " + v + " = " + (from ? "0" : "1") + "\n";
}

// The switch's value on the device, read through the key's own getter.
bool switch_value(const ToggleCase& c, int key_device) {
    bool value = false;
    using Getter = int (*)(uint32_t, bool*);
    // Any key other than f, i or m falls through to GetTrailFilter, so the 't' case relies on
    // being the last choice.
    const Getter get = c.key == 'f'   ? GetFilter
                       : c.key == 'i' ? GetFlip
                       : c.key == 'm' ? GetMirror
                                      : GetTrailFilter;
    // A non-zero return fails the test but still returns the untouched `false`.
    EXPECT_EQ(get(static_cast<uint32_t>(key_device), &value), 0);
    return value;
}

TEST_P(SwitchToggle, ReadsThenWritesTheInvertedValueOnEveryDevice) {
    const ToggleCase c = GetParam();
    // Two devices of the same type. Each press prints the read line and then the write line for
    // device 1, followed by the same pair for device 2.
    RunState run = start({1, 1});
    const bool initial = switch_value(c, 1);
    // Both devices must start equal so that a single value can build the expected text for both.
    ASSERT_EQ(switch_value(c, 2), initial);
    EXPECT_EQ(press(c.key, run), toggle_lines(c, initial) + toggle_lines(c, initial));
    EXPECT_EQ(switch_value(c, 1), !initial);
    EXPECT_EQ(switch_value(c, 2), !initial);
    // A second press restores the starting value, which shows the key inverts what it reads
    // instead of always writing the same value.
    EXPECT_EQ(press(c.key, run), toggle_lines(c, !initial) + toggle_lines(c, !initial));
}

TEST_P(SwitchToggle, AFailedReadStillSendsTrue) {
    const ToggleCase c = GetParam();
    RunState run = start({1});
    // If the read fails, the handler keeps the initial `false` it read into, so the inverted value
    // sent is 1.
    qvsim::fail_call(c.get, kInjected);
    const std::string set = c.set;
    EXPECT_EQ(press(c.key, run), std::string(c.get) + " errorcode:42\n" + set + " success, " +
                                     c.value_name + " = 1\n");
    // Exactly one write: device 1, value 1.
    EXPECT_EQ(calls({c.set}), std::vector<std::string>{set + "(1,1)"});
}

TEST_P(SwitchToggle, AFailedWriteIsReported) {
    const ToggleCase c = GetParam();
    RunState run = start({1});
    const bool initial = switch_value(c, 1);
    // A failed write still prints the successful read first, then the error code.
    qvsim::fail_call(c.set, kInjected);
    EXPECT_EQ(press(c.key, run), std::string(c.get) + " success, " + c.value_name + " = " +
                                     (initial ? "1" : "0") + "\n" + c.set + " errorcode:42\n");
}

// The printed value name comes from the handler, so 't' is listed with "bFilter" just like 'f'.
INSTANTIATE_TEST_SUITE_P(Keys, SwitchToggle,
                         testing::Values(ToggleCase{'f', "GetFilter", "SetFilter", "bFilter"},
                                         ToggleCase{'i', "GetFlip", "SetFlip", "bFlip"},
                                         ToggleCase{'m', "GetMirror", "SetMirror", "bMirror"},
                                         ToggleCase{'t', "GetTrailFilter", "SetTrailFilter",
                                                    "bFilter"}));

// ---- a, b, c ---------------------------------------------------------------

TEST_F(KeyCommands, AddFilterOnADeviceThatFailedToOpenReportsTheLibrarysFailure) {
    RunState run = start({1, 1}, {2});
    EXPECT_EQ(press('a', run), "AddFilter success\nAddFilter errorcode:-4\n");
    EXPECT_EQ(calls({"AddFilter"}), (std::vector<std::string>{"AddFilter(1,4)", "AddFilter(2,4)"}));
}

// Reads the intrinsics the same way key b does and formats them with default stream float
// formatting, giving the line the handler should print for this device.
std::string intrinsics_line(uint32_t id, IntrinsicsRecord* record) {
    EXPECT_EQ(GetIntric(id, 2, record), 0);
    std::ostringstream line;
    line << record->fx << " " << record->fy << " " << record->cx << " " << record->cy << "\n";
    return line.str();
}

TEST_F(KeyCommands, IntrinsicsOfTheLastDeviceWin) {
    // The second camera runs a lower depth resolution, so its values differ.
    qvsim::set_devices({1, 5});
    RunState run = start({1, 5});
    IntrinsicsRecord first{}, second{};
    // Both devices are read up front. The expected output is device 1's line followed by device
    // 2's, in device order.
    const std::string expected = intrinsics_line(1, &first) + intrinsics_line(2, &second);
    // Without differing values, the test could not tell which device's intrinsics were kept.
    ASSERT_NE(first.fx, second.fx);

    EXPECT_EQ(press('b', run), expected);
    EXPECT_EQ(box_measurer.intrinsics.fx, second.fx);
    EXPECT_EQ(box_measurer.intrinsics.fy, second.fy);
    EXPECT_EQ(box_measurer.intrinsics.cx, second.cx);
    EXPECT_EQ(box_measurer.intrinsics.cy, second.cy);
    // The person counter stores the values as ints, so the fractional part is dropped by
    // truncation.
    EXPECT_EQ(person_counter->fx, static_cast<int>(second.fx));
    EXPECT_EQ(person_counter->fy, static_cast<int>(second.fy));
    EXPECT_EQ(person_counter->cx, static_cast<int>(second.cx));
    EXPECT_EQ(person_counter->cy, static_cast<int>(second.cy));

    // A failed read prints and copies nothing: the first device's values stay.
    qvsim::fail_call("GetIntric", kInjected, 2);
    EXPECT_EQ(press('b', run), intrinsics_line(1, &first));
    EXPECT_EQ(box_measurer.intrinsics.fx, first.fx);
    EXPECT_EQ(person_counter->cy, static_cast<int>(first.cy));
}

TEST_F(KeyCommands, TheFirstPassReadCarriesItsPrefix) {
    RunState run = start({1});
    IntrinsicsRecord record{};
    const std::string line = intrinsics_line(1, &record);
    bool read = false;
    EXPECT_EQ(console_capture::stdout_of([&] { read = read_and_apply_intrinsics(1, true); }),
              "read_instinsics: " + line);
    EXPECT_TRUE(read);

    qvsim::fail_call("GetIntric", kInjected);
    // On a failed read, the function prints nothing and returns false.
    EXPECT_EQ(console_capture::stdout_of([&] { read = read_and_apply_intrinsics(1, true); }), "");
    EXPECT_FALSE(read);
}

TEST_F(KeyCommands, UnusableIntrinsicsArePrintedButNotCopied) {
    RunState run = start({1});
    // Sets up a known good copy so the test can check that the bad values below never replace it.
    ASSERT_TRUE(read_and_apply_intrinsics(1, false));
    const CameraIntrinsics kept = box_measurer.intrinsics;
    const int kept_fx = person_counter->fx;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const qvsim::PinholeIntrinsics bad :
         {qvsim::PinholeIntrinsics{nan, 500.0f, 320.0f, 240.0f},
          qvsim::PinholeIntrinsics{500.0f, 500.0f, 3.0e10f, 240.0f}}) {
        qvsim::set_intrinsics(bad);
        IntrinsicsRecord record{};
        const std::string line = intrinsics_line(1, &record);
        ASSERT_TRUE(std::isnan(record.fx) || record.cx > 1.0e10f) << line;
        // The bad values are still printed exactly as read; only the copy into the measurers is
        // skipped.
        EXPECT_EQ(press('b', run), line);
        EXPECT_EQ(box_measurer.intrinsics.fx, kept.fx);
        EXPECT_EQ(box_measurer.intrinsics.cx, kept.cx);
        EXPECT_EQ(person_counter->fx, kept_fx);
    }
}

TEST_F(KeyCommands, AZeroFocalLengthIsCopiedLikeAnyOther) {
    RunState run = start({1});
    qvsim::set_intrinsics(qvsim::PinholeIntrinsics{0.0f, 0.0f, 320.5f, 240.5f});
    // Zero is accepted rather than filtered out. 320.5 prints as-is but is truncated to 320 in the
    // person counter.
    EXPECT_EQ(press('b', run), "0 0 320.5 240.5\n");
    EXPECT_EQ(box_measurer.intrinsics.fx, 0.0f);
    EXPECT_EQ(person_counter->fy, 0);
    EXPECT_EQ(person_counter->cx, 320);
}

TEST_F(KeyCommands, StopStreamingIsSilentAndKeepsTheDevicesOpened) {
    RunState run = start({1, 1}, {2});
    // Device 2 is marked unopened, yet StopStreaming is still called on both devices, and
    // `device_opened` is left as it was.
    run.device_opened = {true, false};
    EXPECT_EQ(press('c', run), "");
    EXPECT_EQ(calls({"StopStreaming"}),
              (std::vector<std::string>{"StopStreaming(1)", "StopStreaming(2)"}));
    EXPECT_EQ(run.device_opened, (std::vector<bool>{true, false}));
}

// ---- Integration time ------------------------------------------------------

struct IntegrationCase {
    int key;
    // Distance of the starting value from the limit the key moves towards.
    int from_limit;  // start value relative to the limit the key moves towards
    // Distance of the value that should be written from that same limit.
    int expected_relative;
    // False when the value already sits at the limit, so the handler prints a message instead of
    // writing.
    bool set_called;
};

class IntegrationTime : public KeyCommands, public testing::WithParamInterface<IntegrationCase> {};

// Each press moves the value by 100 and clamps it at the limit. For 'u' with from_limit 300, the
// start is max−300 and the target is max−200. With from_limit 50, the step overshoots and the
// value clamps to max, so the target distance is 0. With 0, the value is already at max and
// nothing is written.
TEST_P(IntegrationTime, StepsByAHundredAndClampsAtTheLimits) {
    const IntegrationCase c = GetParam();
    RunState run = start({1});
    int minimum = 0, maximum = 0;
    ASSERT_EQ(GetIntegralTimeRange(1, 2, &minimum, &maximum), 0);
    const bool up = c.key == 'u';
    const int limit = up ? maximum : minimum;
    const int start_value = up ? limit - c.from_limit : limit + c.from_limit;
    ASSERT_EQ(SetIntegralTime(1, start_value), 0);
    // The SetIntegralTime made to place the starting value is cleared, so the count below sees
    // only the key's write.
    qvsim::clear_call_log();

    char expected[256];
    int length = std::snprintf(expected, sizeof(expected),
                               "GetIntegralTimeRange success, Min = %d, Max = %d\n"
                               "GetIntegralTime success, nIntegralTime = %d\n",
                               minimum, maximum, start_value);
    const int target = up ? limit - c.expected_relative : limit + c.expected_relative;
    if (c.set_called) {
        // The second line is appended at offset `length`, which is what the first snprintf
        // returned.
        std::snprintf(expected + length, sizeof(expected) - length,
                      "SetIntegralTime success, nIntegralTime = %d\n", target);
    } else {
        std::snprintf(expected + length, sizeof(expected) - length,
                      up ? "IntegralTime already be Max\n" : "IntegralTime already be Min\n");
    }
    EXPECT_EQ(press(c.key, run), expected);
    EXPECT_EQ(calls({"SetIntegralTime"}).size(), c.set_called ? 1u : 0u);
    // The run state keeps the device's current value: the written target after a write, or the
    // unchanged start otherwise.
    EXPECT_EQ(run.integral_time[0], c.set_called ? target : start_value);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, IntegrationTime,
    testing::Values(IntegrationCase{'u', 0, 0, false}, IntegrationCase{'u', 50, 0, true},
                    IntegrationCase{'u', 100, 0, true}, IntegrationCase{'u', 300, 200, true},
                    IntegrationCase{'d', 0, 0, false}, IntegrationCase{'d', 30, 0, true},
                    IntegrationCase{'d', 250, 150, true}));

TEST_F(KeyCommands, FailedQueriesLeaveTheEarlierValuesInUse) {
    RunState run = start({1});
    // These stored values stand in when both queries fail. 1450 + 100 clamps to the stored max,
    // giving 1500.
    run.integral_time_min[0] = 100;
    run.integral_time_max[0] = 1500;
    run.integral_time[0] = 1450;
    qvsim::fail_call("GetIntegralTimeRange", kInjected);
    qvsim::fail_call("GetIntegralTime", kInjected);
    EXPECT_EQ(press('u', run),
              "GetIntegralTimeRange errorcode:42\nGetIntegralTime errorcode:42\n"
              "SetIntegralTime success, nIntegralTime = 1500\n");
}

TEST_F(KeyCommands, IntegrationTimeOnAnUnopenedDeviceReportsEachStep) {
    RunState run = start({1}, {1});
    // Even with both queries failing on an unopened device, the key ends in the minimum message
    // and makes no write.
    EXPECT_EQ(press('d', run),
              "GetIntegralTimeRange errorcode:-4\nGetIntegralTime errorcode:-4\n"
              "IntegralTime already be Min\n");
}

// ---- Resolution keys h and l ------------------------------------------------

TEST_F(KeyCommands, HigherAndLowerResolutionOnAColourCamera) {
    RunState run = start({1});
    press('h', run);
    // One press writes two resolution settings for device 1 and then restarts streaming; the
    // stream type itself is left alone.
    EXPECT_EQ(calls({"SetFrameResolution", "ChangeStreaming"}),
              (std::vector<std::string>{"SetFrameResolution(1,2,2)", "SetFrameResolution(1,4,4)",
                                        "ChangeStreaming(1,2)"}));
    qvsim::clear_call_log();
    press('l', run);
    EXPECT_EQ(calls({"SetFrameResolution", "ChangeStreaming"}),
              (std::vector<std::string>{"SetFrameResolution(1,2,1)", "SetFrameResolution(1,4,2)",
                                        "ChangeStreaming(1,2)"}));
    // Neither key changes the stream type recorded for the device.
    EXPECT_EQ(stream_types[1], STREAM_TYPE_DEPTH);
}

TEST_F(KeyCommands, ResolutionFailuresAreReportedAndTheStepsGoOn) {
    RunState run = start({1});
    qvsim::fail_call("SetFrameResolution", kInjected);
    qvsim::fail_call("ChangeStreaming", kInjected);
    // Every failed step prints its own line, and the steps after it still run.
    EXPECT_EQ(press('h', run),
              "ChangeFrameResolution Depth High errorcode:42\n"
              "ChangeFrameResolution RGB High errorcode:42\n"
              "ChangeFrameResolution ChangeStreaming errorcode:42\n");
    EXPECT_EQ(press('l', run),
              "ChangeFrameResolution Depth Low errorcode:42\n"
              "ChangeFrameResolution RGB Low errorcode:42\n"
              "ChangeFrameResolution ChangeStreaming errorcode:42\n");
}

TEST_F(KeyCommands, ResolutionKeysByDeviceType) {
    // Device 1 is type 3, device 2 is type 4, and device 3 is type 1 set to RGBD. Only device 1
    // gets calls, and it gets just one resolution setting per key.
    RunState run = start({3, 4, 1});
    stream_types[3] = STREAM_TYPE_RGBD;
    for (int key : std::vector<int>{'h', 'l'}) {
        qvsim::clear_call_log();
        press(key, run);
        const std::string code = key == 'h' ? "2" : "1";
        EXPECT_EQ(calls({"SetFrameResolution", "ChangeStreaming"}),
                  (std::vector<std::string>{"SetFrameResolution(1,2," + code + ")",
                                            "ChangeStreaming(1,2)"}));
    }
}

// ---- Key s --------------------------------------------------------------------

TEST_F(KeyCommands, AColourCameraGoesFromAllFramesToRegistered) {
    RunState run = start({1});
    stream_types[1] = STREAM_TYPE_DEPTH_IR_RGB;
    // Window names use the index plus one, so index 0 gives windows ending in "_1".
    create_stream_windows(0, STREAM_TYPE_DEPTH_IR_RGB, true);
    qvsim::clear_call_log();

    // The stream switch itself prints nothing on success.
    EXPECT_EQ(press('s', run), "");
    EXPECT_EQ(stream_types[1], STREAM_TYPE_RGBD);
    EXPECT_EQ(calls({"SetFrameResolution", "ChangeStreaming"}),
              (std::vector<std::string>{"SetFrameResolution(1,2,2)", "SetFrameResolution(1,4,4)",
                                        "ChangeStreaming(1,7)"}));
    // The three separate windows of the old type are closed, and the two RGBD windows take their
    // place.
    EXPECT_FALSE(window_exists("depth_1"));
    EXPECT_FALSE(window_exists("ir_1"));
    EXPECT_FALSE(window_exists("RGB_1"));
    EXPECT_TRUE(window_exists("RGBD_depth_1"));
    EXPECT_TRUE(window_exists("RGBD_RGB_1"));
}

TEST_F(KeyCommands, AType3CameraGoingToRawKeepsItsDepthAndIrWindows) {
    RunState run = start({3});
    stream_types[1] = STREAM_TYPE_DEPTH_IR;
    create_stream_windows(0, STREAM_TYPE_DEPTH_IR, false);
    qvsim::clear_call_log();

    press('s', run);
    EXPECT_EQ(stream_types[1], STREAM_TYPE_RAW);
    EXPECT_EQ(calls({"SetFrameResolution", "ChangeStreaming"}),
              (std::vector<std::string>{"SetFrameResolution(1,1,2)", "ChangeStreaming(1,1)"}));
    // Going to raw adds the raw window, and the depth and IR windows stay open.
    EXPECT_TRUE(window_exists("raw_1"));
    EXPECT_TRUE(window_exists("depth_1"));
    EXPECT_TRUE(window_exists("ir_1"));
}

struct CycleCase {
    int device_type;
    // Entry 0 is the starting type; each later entry is the type expected after one more press of
    // s.
    std::vector<int> stream_types;      // from the start type, one per key s
    // Settings for one step as "type,code" pairs joined by ';'. Each pair becomes one
    // SetFrameResolution call, listed before ChangeStreaming.
    std::vector<std::string> settings;  // "type,code" entered per step, "" for none
};

class StreamCycle : public KeyCommands, public testing::WithParamInterface<CycleCase> {};

TEST_P(StreamCycle, FollowsTheDeviceTypesCycleWithItsSettings) {
    const CycleCase c = GetParam();
    RunState run = start({c.device_type});
    stream_types[1] = static_cast<StreamType>(c.stream_types[0]);
    for (size_t step = 1; step < c.stream_types.size(); ++step) {
        SCOPED_TRACE(step);
        qvsim::clear_call_log();
        press('s', run);
        EXPECT_EQ(stream_types[1], c.stream_types[step]);
        std::vector<std::string> expected;
        std::string settings = c.settings[step - 1];
        // For example, "2,2;4,4" yields SetFrameResolution(1,2,2) and then
        // SetFrameResolution(1,4,4). When find returns npos, the whole remainder is the last pair.
        while (!settings.empty()) {
            const size_t end = settings.find(';');
            expected.push_back("SetFrameResolution(1," + settings.substr(0, end) + ")");
            settings = end == std::string::npos ? "" : settings.substr(end + 1);
        }
        // Every step ends with ChangeStreaming carrying the new type's number.
        expected.push_back("ChangeStreaming(1," + std::to_string(c.stream_types[step]) + ")");
        EXPECT_EQ(calls({"SetFrameResolution", "ChangeStreaming"}), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DeviceTypes, StreamCycle,
    testing::Values(CycleCase{1, {1, 2, 3, 4, 5, 6, 7, 1}, {"", "", "", "", "", "2,2;4,4", "1,2"}},
                    CycleCase{2, {6, 7, 1, 2}, {"2,2;4,4", "1,2", ""}},
                    CycleCase{3, {1, 2, 4, 1}, {"2,2", "2,2", "1,2"}},
                    CycleCase{4, {1, 2, 4, 1}, {"2,1", "2,1", "1,1"}},
                    CycleCase{5, {4, 1, 2}, {"1,1", "2,1"}},
                    CycleCase{6, {2, 4, 2}, {"2,2", "2,2"}}));

TEST_F(KeyCommands, StreamKeyDoesNothingForOtherDeviceTypesOrWithoutStream) {
    RunState run = start({7, 1});
    // Device 2 loses its stream entry; its s is skipped, and no entry is created for it again.
    stream_types.erase(2);
    EXPECT_EQ(press('s', run), "");
    EXPECT_TRUE(calls({"SetFrameResolution", "ChangeStreaming"}).empty());
    // Device 1 is type 7, so it keeps the depth type that start-up gave it.
    EXPECT_EQ(stream_types[1], STREAM_TYPE_DEPTH);
}

TEST_F(KeyCommands, AFailedSettingKeepsTheNewTypeButNotTheWindows) {
    RunState run = start({1});
    stream_types[1] = STREAM_TYPE_DEPTH_IR_RGB;
    create_stream_windows(0, STREAM_TYPE_DEPTH_IR_RGB, true);
    qvsim::fail_call("SetFrameResolution", kInjected);
    qvsim::clear_call_log();

    // When the first setting fails, the new type is still recorded. No ChangeStreaming follows,
    // the old windows stay open and the new ones are not made.
    EXPECT_EQ(press('s', run), "SetFrameResolution Depth errorcode:42\n");
    EXPECT_EQ(stream_types[1], STREAM_TYPE_RGBD);
    EXPECT_TRUE(calls({"ChangeStreaming"}).empty());
    EXPECT_TRUE(window_exists("depth_1"));
    EXPECT_FALSE(window_exists("RGBD_depth_1"));

    qvsim::clear_failures();
    qvsim::fail_call("ChangeStreaming", kInjected);
    // From RGBD, the next step goes to raw. Its setting succeeds this time, but ChangeStreaming
    // fails, so the raw window is not created.
    EXPECT_EQ(press('s', run), "ChangeFrameResolution ChangeStreaming errorcode:42\n");
    EXPECT_EQ(stream_types[1], STREAM_TYPE_RAW);
    EXPECT_FALSE(window_exists("raw_1"));
}

// ---- Flags and unlisted keys -------------------------------------------------

TEST_F(KeyCommands, FlagKeysInvertEveryListedDevicesFlagSilently) {
    RunState run = start({1, 1}, {2});
    // The same presses are checked against each key's own map.
    for (auto [key, flags] : {std::pair<int, std::map<uint32_t, bool>*>{'p', &key_p_flags},
                              {'q', &key_q_flags},
                              {'v', &save_raw_flags}}) {
        SCOPED_TRACE(static_cast<char>(key));
        EXPECT_EQ(press(key, run), "");
        // Both devices' flags are inverted, including device 2, which failed to open; start-up
        // left them false.
        EXPECT_EQ(*flags, (std::map<uint32_t, bool>{{1, true}, {2, true}}));
        press(key, run);
        EXPECT_EQ(*flags, (std::map<uint32_t, bool>{{1, false}, {2, false}}));
    }
    // A device without an entry gets none.
    save_raw_flags.erase(2);
    // Inversion covers only existing entries, so device 2 gets no new entry.
    press('v', run);
    EXPECT_EQ(save_raw_flags, (std::map<uint32_t, bool>{{1, true}}));
}

TEST_F(KeyCommands, UpperCaseAndUnlistedKeysDoNothing) {
    RunState run = start({1});
    // Upper-case letters and unlisted codes do nothing, including −1, 0 and 119, which is 'w'.
    // 0x10000 + 'a' is not treated as 'a', so the high bits are not masked off.
    for (int key : std::vector<int>{'A', 'B', 'S', 'U', 'V', 'e', 'g', 'z', 27, -1, 0, 119, 200,
                                    0x10000 + 'a'}) {
        SCOPED_TRACE(key);
        qvsim::clear_call_log();
        EXPECT_EQ(press(key, run), "");
        // An ignored key makes no library calls at all.
        EXPECT_TRUE(qvsim::call_log().empty());
    }
    EXPECT_EQ(save_raw_flags[1], false);
    EXPECT_EQ(stream_types[1], STREAM_TYPE_DEPTH);
}

}  // namespace
