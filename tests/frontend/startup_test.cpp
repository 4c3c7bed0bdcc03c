// Start-up, device set-up, the main loop's first pass and shutdown, against
// the stand-in camera with injected failures.
#include <algorithm>
#include <chrono>

#include "tests/frontend/startup_harness.h"
#include "tests/support/console_capture.h"

namespace {

using console_capture::lines_of;
using startup_test::count_calls;
using startup_test::run_with_keys;
using startup_test::StartupTest;
using startup_test::window_exists;

// Copies every logged call with this name, in log order, so tests can look at the first record's
// arguments or compare whole sequences.
std::vector<qvsim::CallRecord> calls_named(const std::string& name) {
    std::vector<qvsim::CallRecord> found;
    for (const qvsim::CallRecord& call : qvsim::call_log())
        if (call.name == name) found.push_back(call);
    return found;
}

// Matches a whole line exactly; checks on a line's start use rfind(prefix, 0) == 0 instead.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the stand-in reports about device `id`, as start-up prints it.
std::vector<std::string> device_info_lines(int index, uint32_t id) {
    // Builds the expected device lines by making the same SDK queries directly and formatting them
    // the way start-up prints them, e.g. "FrameType0:2,Resolution1:4".
    std::vector<std::string> lines;
    char text[256];
    // The length goes in by pointer, so it is set back to the buffer size before each text query
    // in case the previous call changed it.
    int length = sizeof(text);
    GetDeviceSN(id, &length, text);
    lines.push_back("SN" + std::to_string(index) + ":" + text);
    length = sizeof(text);
    GetDeviceHWVersion(id, &length, text);
    lines.push_back("HWVersion" + std::to_string(index) + ":" + text);
    int types[16];
    // 16 is the capacity of the arrays; the query overwrites count with how many entries it
    // filled, and the loop uses only those.
    int count = 16;
    QueryDeviceSupportFrameType(id, &count, types);
    for (int k = 0; k < count; ++k) {
        lines.push_back("FrameType" + std::to_string(k) + ":" + std::to_string(types[k]));
        int codes[16];
        int n = 16;
        QueryDeviceSupportResolution(id, types[k], &n, codes);
        for (int j = 0; j < n; ++j)
            lines.push_back("FrameType" + std::to_string(k) + ":" + std::to_string(types[k]) +
                            ",Resolution" + std::to_string(j) + ":" + std::to_string(codes[j]));
    }
    return lines;
}

std::string sdk_version() {
    char text[256];
    int length = sizeof(text);
    GetSDKVersion(&length, text);
    return text;
}

// Device facts read from the stand-in before the run under test.
std::vector<std::string> probe_device_lines(int index, uint32_t id) {
    // Opens the device in a session of its own, then closes the SDK and clears the call log, so
    // call counts seen later come only from the run under test.
    InitSDK();
    int count = 0;
    // The first call passes no buffer and only fetches the count; the second fills records of that
    // size.
    FindDevice(&count, nullptr);
    std::vector<DeviceRecord> records(count);
    FindDevice(&count, records.data());
    OpenDevice(&records[index]);
    std::vector<std::string> lines = device_info_lines(index, id);
    UnInitSDK();
    qvsim::clear_call_log();
    return lines;
}

TEST_F(StartupTest, OneCameraPrintsBannerVersionDeviceFactsAndShutsDown) {
    // Start-up must print the banner, the version and then each device fact, in this order, before
    // anything else.
    std::vector<std::string> expected = {"QuorvaleSDK Test Demo", "SDKVersion:" + sdk_version()};
    for (const std::string& line : probe_device_lines(0, 1)) expected.push_back(line);

    int exit_code = -1;
    const std::vector<std::string> lines = lines_of(run_with_keys({}, &exit_code));

    EXPECT_EQ(exit_code, 0);
    // Two more lines are required: the intrinsics line right after the facts, and the stop line at
    // the end.
    ASSERT_GE(lines.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // The prefix is spelled as the program prints it.
    EXPECT_EQ(lines[expected.size()].rfind("read_instinsics: ", 0), 0u) << lines[expected.size()];
    EXPECT_EQ(lines.back(), "StopStreaming Success");
    // The window outlives the run because only TearDown destroys windows.
    EXPECT_TRUE(window_exists("depth_1"));
    EXPECT_FALSE(ticker_running.load());
    EXPECT_FALSE(ticker_thread.joinable());
}

TEST_F(StartupTest, FirstPassCopiesTheIntrinsicsIntoBothConsumers) {
    // The values are chosen to show that box_measurer keeps the floats while person_counter
    // truncates them, e.g. 500.75 becomes 500 and -2.5 becomes -2 rather than -3.
    qvsim::PinholeIntrinsics in;
    in.fx = 500.75f;
    in.fy = 501.5f;
    in.cx = 320.25f;
    in.cy = -2.5f;
    qvsim::set_intrinsics(in);
    const std::vector<std::string> lines = lines_of(run_with_keys({}));
    EXPECT_TRUE(has_line(lines, "read_instinsics: 500.75 501.5 320.25 -2.5"));
    EXPECT_EQ(box_measurer.intrinsics.fx, 500.75f);
    EXPECT_EQ(box_measurer.intrinsics.cy, -2.5f);
    EXPECT_EQ(person_counter->fx, 500);
    EXPECT_EQ(person_counter->cx, 320);
    EXPECT_EQ(person_counter->cy, -2);  // truncated toward zero
    // reset_globals sets read_intrinsics_once back to true, so this single call comes from the
    // first pass of this run.
    EXPECT_EQ(calls_named("GetIntric").size(), 1u);
}

struct DeviceTypeCase {
    int device_type;
    // Each entry holds the logged arguments of one SetFrameResolution call, in call order; e.g.
    // {1, 2, 2} is device id 1, type 2, code 2.
    std::vector<std::vector<long long>> resolutions;  // SetFrameResolution (id, type, code)
    int stream_type;                                  // 0: no stream
    // The window names from raw_1, depth_1, ir_1 and RGB_1 that must exist after the run; any name
    // left out must be absent.
    std::vector<std::string> windows;
};

class DeviceTypeTest : public StartupTest, public testing::WithParamInterface<DeviceTypeCase> {};

TEST_P(DeviceTypeTest, StartsTheStreamItsTypeCallsFor) {
    const DeviceTypeCase& c = GetParam();
    // The single device of this type gets id 1, which the expected triples and StartStreaming
    // arguments assume.
    qvsim::set_devices({c.device_type});
    const std::vector<std::string> lines = lines_of(run_with_keys({}));

    std::vector<std::vector<long long>> resolutions;
    for (const qvsim::CallRecord& call : calls_named("SetFrameResolution"))
        resolutions.push_back(call.args);
    EXPECT_EQ(resolutions, c.resolutions);

    const std::vector<qvsim::CallRecord> starts = calls_named("StartStreaming");
    if (c.stream_type == 0) {
        EXPECT_TRUE(starts.empty());
        EXPECT_EQ(count_calls("GetLastFrameData"), 0);
        EXPECT_FALSE(has_line(lines, "StopStreaming Success"));
        // No stream means stream_types never gets an entry for id 1.
        EXPECT_EQ(stream_types.count(1), 0u);
    } else {
        ASSERT_EQ(starts.size(), 1u);
        // The arguments are the device id followed by the stream type.
        EXPECT_EQ(starts[0].args, (std::vector<long long>{1, c.stream_type}));
        EXPECT_EQ(stream_types.at(1), c.stream_type);
        EXPECT_EQ(lines.back(), "StopStreaming Success");
    }
    for (const char* name : {"raw_1", "depth_1", "ir_1", "RGB_1"}) {
        const bool expected =
            std::find(c.windows.begin(), c.windows.end(), name) != c.windows.end();
        EXPECT_EQ(window_exists(name), expected) << name;
    }
}

// Types 1 and 2 set two resolutions, type 5 uses code 1, type 4 streams type 4 and also shows
// ir_1, and type 8 gets no set-up at all.
INSTANTIATE_TEST_SUITE_P(DeviceTypes, DeviceTypeTest,
                         testing::Values(DeviceTypeCase{1, {{1, 2, 2}, {1, 4, 4}}, 2, {"depth_1"}},
                                         DeviceTypeCase{2, {{1, 2, 2}, {1, 4, 4}}, 2, {"depth_1"}},
                                         DeviceTypeCase{3, {{1, 2, 2}}, 2, {"depth_1"}},
                                         DeviceTypeCase{4, {{1, 2, 2}}, 4, {"depth_1", "ir_1"}},
                                         DeviceTypeCase{5, {{1, 2, 1}}, 2, {"depth_1"}},
                                         DeviceTypeCase{6, {{1, 2, 2}}, 2, {"depth_1"}},
                                         DeviceTypeCase{7, {{1, 2, 2}}, 2, {"depth_1"}},
                                         DeviceTypeCase{8, {}, 0, {}}));

TEST_F(StartupTest, DeviceOfTypeEightIsListedAndOpenedButGetsNothingMore) {
    qvsim::set_devices({8});
    // This is taken before the run because probe_device_lines clears the call log.
    const std::vector<std::string> expected_info = probe_device_lines(0, 1);
    const std::vector<std::string> lines = lines_of(run_with_keys({}));
    for (const std::string& line : expected_info) EXPECT_TRUE(has_line(lines, line)) << line;
    EXPECT_EQ(count_calls("OpenDevice"), 1);
    // No stream was started, so shutdown stops none.
    EXPECT_EQ(count_calls("StopStreaming"), 0);
}

TEST_F(StartupTest, EmptyDeviceListReportsFindDeviceAndWaitsForEsc) {
    qvsim::set_devices({});
    int exit_code = -1;
    const std::vector<std::string> lines = lines_of(run_with_keys({}, &exit_code));
    EXPECT_EQ(exit_code, 0);
    // With no devices, output ends at the FindDevice line even though the code is 0; the program
    // then waits for ESC and still exits with 0.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"QuorvaleSDK Test Demo", "SDKVersion:" + sdk_version(),
                                        "FindDevice errorcode:0"}));
    EXPECT_EQ(count_calls("OpenDevice"), 0);
    EXPECT_EQ(count_calls("UnInitSDK"), 1);
    EXPECT_FALSE(window_exists("depth_1"));
    EXPECT_FALSE(ticker_thread.joinable());
}

TEST_F(StartupTest, TwoCamerasGetTwoDepthWindowsAndTheFirstGivesTheIntrinsics) {
    // Two devices get ids 1 and 2, one window each.
    qvsim::set_devices({1, 1});
    const std::vector<std::string> lines = lines_of(run_with_keys({}));
    EXPECT_TRUE(window_exists("depth_1"));
    EXPECT_TRUE(window_exists("depth_2"));
    const std::vector<qvsim::CallRecord> intric = calls_named("GetIntric");
    ASSERT_EQ(intric.size(), 1u);
    // Only the first device (id 1) is asked for intrinsics; the second argument is checked as
    // logged.
    EXPECT_EQ(intric[0].args, (std::vector<long long>{1, 2}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "StopStreaming Success"), 2);
    // This comes after the call-log checks because probe_device_lines clears the log. substr(4)
    // drops the "SN1:" prefix so that only the serial text is compared.
    EXPECT_TRUE(has_line(lines, "SN1:" + probe_device_lines(1, 2)[0].substr(4)));
}

TEST_F(StartupTest, DeviceThatFailsToOpenKeepsItsEntriesAndIsNeverPolled) {
    qvsim::set_devices({1, 1});
    // As the window checks below show, only the first device (id 1) fails to open here, and its
    // intrinsics query fails too.
    qvsim::fail_call("OpenDevice", -3, 1);
    qvsim::fail_call("GetIntric", -3, 1);
    // These preset values are sentinels that show the failed query writes nothing into either
    // consumer.
    box_measurer.intrinsics.fx = 123.5f;
    box_measurer.intrinsics.cy = 45.25f;
    person_counter->fx = 77;
    const std::vector<std::string> lines = lines_of(run_with_keys({}));
    EXPECT_TRUE(has_line(lines, "OpenDevice errorcode:-3"));
    EXPECT_FALSE(has_line(lines, "SN0:"));
    EXPECT_FALSE(window_exists("depth_1"));
    EXPECT_TRUE(window_exists("depth_2"));
    // Entries for id 1 still exist in the per-device maps even though that device never opened.
    EXPECT_EQ(key_p_flags.count(1), 1u);
    EXPECT_EQ(frame_counts.count(1), 1u);
    // Every poll goes to id 2, so the unopened device is skipped.
    for (const qvsim::CallRecord& call : calls_named("GetLastFrameData"))
        EXPECT_EQ(call.args.at(0), 2);
    // The first pass still asks device index 0 for the intrinsics.
    const std::vector<qvsim::CallRecord> intric = calls_named("GetIntric");
    ASSERT_EQ(intric.size(), 1u);
    EXPECT_EQ(intric[0].args.at(0), 1);
    // Its failure prints nothing and the camera values stay as they were.
    for (const std::string& line : lines) EXPECT_NE(line.rfind("read_instinsics", 0), 0u) << line;
    EXPECT_EQ(box_measurer.intrinsics.fx, 123.5f);
    EXPECT_EQ(box_measurer.intrinsics.cy, 45.25f);
    EXPECT_EQ(person_counter->fx, 77);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "StopStreaming Success"), 1);
}

struct FailureCase {
    // The name of the SDK call to fail, and the exact line the program must print for it. For
    // SetFrameResolution that line carries the label "Depth".
    std::string call;
    std::string line;
};

class FailureLabelTest : public StartupTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureLabelTest, ReportsTheFailureWithItsLabelAndGoesOn) {
    // Every listed call fails with -5; the program reports it, keeps running and still exits 0
    // with the banner first.
    qvsim::fail_call(GetParam().call, -5);
    int exit_code = -1;
    const std::vector<std::string> lines = lines_of(run_with_keys({}, &exit_code));
    EXPECT_TRUE(has_line(lines, GetParam().line));
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(lines.front(), "QuorvaleSDK Test Demo");
}

INSTANTIATE_TEST_SUITE_P(
    Labels, FailureLabelTest,
    testing::Values(
        FailureCase{"GetSDKVersion", "GetSDKVersion errorcode:-5"},
        FailureCase{"InitSDK", "InitSDK errorcode:-5"},
        FailureCase{"FindDevice", "FindDevice errorcode:-5"},
        FailureCase{"GetDeviceSN", "GetDeviceSN errorcode:-5"},
        FailureCase{"GetDeviceHWVersion", "GetDeviceHWVersion errorcode:-5"},
        FailureCase{"QueryDeviceSupportFrameType", "QueryDeviceSupportFrameType errorcode:-5"},
        FailureCase{"QueryDeviceSupportResolution", "QueryDeviceSupportResolution errorcode:-5"},
        FailureCase{"SetFrameResolution", "SetFrameResolution Depth errorcode:-5"},
        FailureCase{"StartStreaming", "StartStreaming errorcode:-5"},
        FailureCase{"StopStreaming", "StopStreaming errorcode:-5"},
        FailureCase{"UnInitSDK", "UnInitSDK errorcode:-5"}));

TEST_F(StartupTest, FailedStreamStartLeavesTheDeviceUnopened) {
    // When the stream fails to start, the device gets no window, no polling, no stop and no
    // stream_types entry.
    qvsim::fail_call("StartStreaming", -2);
    const std::vector<std::string> lines = lines_of(run_with_keys({}));
    EXPECT_FALSE(window_exists("depth_1"));
    EXPECT_EQ(count_calls("GetLastFrameData"), 0);
    EXPECT_EQ(count_calls("StopStreaming"), 0);
    EXPECT_EQ(stream_types.count(1), 0u);
}

TEST_F(StartupTest, FailedDeviceListStopsBeforeAnyDeviceAndUninitialises) {
    qvsim::fail_call("FindDevice", -9);
    const std::vector<std::string> lines = lines_of(run_with_keys({}));
    // A device-list failure is the last line printed, and the SDK is still uninitialised exactly
    // once.
    EXPECT_EQ(lines.back(), "FindDevice errorcode:-9");
    EXPECT_EQ(count_calls("OpenDevice"), 0);
    EXPECT_EQ(count_calls("UnInitSDK"), 1);
}

// The logged calls of these names, as "Name(arg,arg)".
std::vector<std::string> calls_of(std::initializer_list<const char*> names) {
    // Formats matching calls in log order, e.g. GetIntric with arguments 1 and 2 becomes
    // "GetIntric(1,2)", so calls of different names can be checked against one another.
    std::vector<std::string> out;
    for (const qvsim::CallRecord& call : qvsim::call_log()) {
        if (std::find(names.begin(), names.end(), call.name) == names.end()) continue;
        std::string text = call.name + "(";
        for (size_t i = 0; i < call.args.size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(call.args[i]);
        out.push_back(text + ")");
    }
    return out;
}

TEST_F(StartupTest, EachPassPollsEveryOpenedDeviceBeforeItsKeyIsCarriedOut) {
    qvsim::set_devices({1, 1});
    // Three passes run: key -1 (no key), then 'a', then ESC once the script is empty.
    run_with_keys({-1, 'a'});
    const std::vector<std::string> polls = {"GetLastFrameData(1)", "GetLastFrameData(2)"};
    // The intrinsics are read once, before the first pass polls any device.
    std::vector<std::string> expected = {"GetIntric(1,2)"};
    expected.insert(expected.end(), polls.begin(), polls.end());  // key -1: nothing
    expected.insert(expected.end(), polls.begin(), polls.end());
    // 'a' adds filter 4 to each device, but only after that pass has polled both.
    expected.insert(expected.end(), {"AddFilter(1,4)", "AddFilter(2,4)"});
    expected.insert(expected.end(), polls.begin(), polls.end());  // then ESC
    expected.insert(expected.end(), {"StopStreaming(1)", "StopStreaming(2)"});
    EXPECT_EQ(calls_of({"GetIntric", "GetLastFrameData", "AddFilter", "StopStreaming"}), expected);
}

TEST_F(StartupTest, TheTickTurnsTheFramesOfTheLastSecondIntoTheShownRate) {
    const auto start = std::chrono::steady_clock::now();
    // For 1100 ms this returns no key, so a tick after start-up's has passed. After that it sends
    // ESC once a rate above zero appears, or after 20 s at the latest.
    KeySource source = [&](int) {
        // Past the tick after start-up's, and generous on a loaded machine.
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const bool rate_shown = device_fps.count(1) != 0 && device_fps.at(1) > 0;
        if (elapsed < std::chrono::milliseconds(1100)) return -1;
        return rate_shown || elapsed > std::chrono::seconds(20) ? 27 : -1;
    };
    int exit_code = -1;
    console_capture::stdout_of([&] { exit_code = run_rangebench(source); });
    EXPECT_EQ(exit_code, 0);
    // The stand-in delivers 30 sets a second, each with one depth frame.
    EXPECT_GE(device_fps.at(1), 1);
    EXPECT_LE(device_fps.at(1), 40);
}

TEST_F(StartupTest, ShutdownWaitsForASecondEsc) {
    int after_loop = 0;
    bool loop_over = false;
    // The first ESC ends the main loop. The final wait then gets three 'a' keys and an ESC on the
    // fourth call.
    KeySource source = [&](int) {
        if (!loop_over) {
            loop_over = true;
            return 27;
        }
        // Any other key in the final wait does nothing.
        return ++after_loop < 4 ? 'a' : 27;
    };
    int exit_code = -1;
    const std::vector<std::string> lines =
        lines_of(console_capture::stdout_of([&] { exit_code = run_rangebench(source); }));
    EXPECT_EQ(exit_code, 0);
    // Four calls in the final wait mean the three non-ESC keys did not end it.
    EXPECT_EQ(after_loop, 4);
    // 'a' has no effect outside the main loop, so no filter is added.
    EXPECT_FALSE(has_line(lines, "AddFilter success"));
    EXPECT_EQ(count_calls("AddFilter"), 0);
}

}  // namespace
