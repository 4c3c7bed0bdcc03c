// The window set of each stream type, made fresh and after a switch.
#include <set>

#include "frontend/camera_setup.h"
#include "frontend/device_windows.h"
#include "tests/frontend/startup_harness.h"

namespace {

using startup_test::StartupTest;
using startup_test::window_exists;

// The six names device index 0 can get; open_windows checks only these, so windows of another
// device, such as depth_2, never count in the comparisons below.
const std::vector<std::string> kAllWindows = {"raw_1", "depth_1",      "ir_1",
                                              "RGB_1", "RGBD_depth_1", "RGBD_RGB_1"};

// Builds a set rather than a list so the checks compare which windows exist, whatever order they
// were made in.
std::set<std::string> open_windows() {
    std::set<std::string> open;
    for (const std::string& name : kAllWindows)
        if (window_exists(name)) open.insert(name);
    return open;
}

struct WindowCase {
    int stream_type;
    std::set<std::string> windows;  // the same fresh and after the preceding type's set
};

// Each TEST_P below runs once for each of the seven WindowCase values given at the end.
class StreamWindowsTest : public StartupTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(StreamWindowsTest, MakesTheWindowsOfItsStreamType) {
    const WindowCase& c = GetParam();
    create_stream_windows(0, c.stream_type, false);
    EXPECT_EQ(open_windows(), c.windows);
}

TEST_P(StreamWindowsTest, ReplacesThePrecedingTypesWindowsInTheCycle) {
    const WindowCase& c = GetParam();
    // Steps back one type with wrap-around, so type 1 is preceded by 7 and type 3 by 2; after the
    // switch only the new type's set may remain.
    const int previous = c.stream_type == 1 ? 7 : c.stream_type - 1;
    create_stream_windows(0, previous, false);
    create_stream_windows(0, c.stream_type, true);
    EXPECT_EQ(open_windows(), c.windows);
}

TEST_P(StreamWindowsTest, OnlyTheDepthStreamsDepthWindowIsResizable) {
    const WindowCase& c = GetParam();
    create_stream_windows(0, c.stream_type, false);
    for (const std::string& name : c.windows) {
        // depth_1 must be resizable (autosize 0) only under type 2; under types 4 to 6 the same
        // name must be autosized (1.0).
        const bool normal = c.stream_type == 2 && name == "depth_1";
        EXPECT_EQ(cv::getWindowProperty(name, cv::WND_PROP_AUTOSIZE), normal ? 0.0 : 1.0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(AllStreamTypes, StreamWindowsTest,
                         testing::Values(WindowCase{1, {"raw_1"}}, WindowCase{2, {"depth_1"}},
                                         WindowCase{3, {"RGB_1"}},
                                         WindowCase{4, {"depth_1", "ir_1"}},
                                         WindowCase{5, {"depth_1", "RGB_1"}},
                                         WindowCase{6, {"depth_1", "ir_1", "RGB_1"}},
                                         WindowCase{7, {"RGBD_depth_1", "RGBD_RGB_1"}}));

// Types 0 and 8 lie just outside 1 to 7, and neither a fresh call nor a switch may leave any
// window.
TEST_F(StartupTest, StreamTypeOutsideTheTableMakesNoWindow) {
    create_stream_windows(0, 0, false);
    create_stream_windows(0, 8, true);
    EXPECT_TRUE(open_windows().empty());
}

// The expected set is the union of type 4's windows and type 1's raw_1.
TEST_F(StartupTest, SwitchWithoutDestroyKeepsTheOldWindows) {
    create_stream_windows(0, 4, false);
    create_stream_windows(0, 1, true);  // type 1 destroys only the registered pair
    EXPECT_EQ(open_windows(), (std::set<std::string>{"raw_1", "depth_1", "ir_1"}));
}

// Device index 1 gets suffix 2, so names end in index plus one.
TEST_F(StartupTest, WindowNamesFollowTheDeviceIndexAndFitSixteenBytes) {
    create_stream_windows(1, 2, false);
    EXPECT_TRUE(window_exists("depth_2"));
    // "RGBD_depth_9999" is 15 characters, which with its terminator fills 16 bytes; suffix 123456
    // would need 18.
    EXPECT_EQ(window_name("RGBD_depth_%d", 9999), "RGBD_depth_9999");
    // Cut, the name would be device 1234's window: it is refused instead.
    EXPECT_EQ(window_name("RGBD_depth_%d", 123456), "");
}

// Index 123455 gives suffix 123456: "RGBD_RGB_123456" fits in 16 bytes and is made, while the
// depth name would need 18 and must not appear under its cut form either.
TEST_F(StartupTest, ANameTooLongForSixteenBytesMakesNoWindow) {
    create_stream_windows(123455, 7, false);
    EXPECT_FALSE(window_exists("RGBD_depth_1234"));
    EXPECT_TRUE(window_exists("RGBD_RGB_123456"));
}

// Closing one of type 4's two windows keeps the answer true; only closing the last makes it false.
TEST_F(StartupTest, AWindowCountsAsShownFromItsMakingToItsTakingDown) {
    EXPECT_FALSE(any_window_visible());
    create_stream_windows(0, 4, false);
    EXPECT_TRUE(any_window_visible());
    close_window("depth_1");
    EXPECT_TRUE(any_window_visible());
    close_window("ir_1");
    EXPECT_FALSE(any_window_visible());
}

}  // namespace
