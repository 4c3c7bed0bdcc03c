// The program run with key s pressed through a colour camera's whole stream
// cycle: every window shows its picture at the picture's own size and is no
// larger than it, whether the toolkit sizes it (fixed-size windows) or the
// program does (the depth stream's resizable window).
#include <unistd.h>

#include <cstdio>
#include <map>
#include <opencv2/highgui.hpp>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frame_handler.h"
#include "tests/frontend/startup_harness.h"

namespace {

using startup_test::StartupTest;

// Turns to wait, per stream type, for every window to show a picture at
// the picture's size; far more than a frame set and a resize take.
constexpr int kTurnLimit = 200;

std::map<std::string, cv::Size> picture_sizes;

void remember_picture_size(const char* name, const cv::Mat& image) {
    picture_sizes[name] = image.size();
}

struct CycleStep {
    int stream_type;
    std::vector<std::string> windows;
};

// A type 1 camera starts on the depth stream and key s walks all seven types.
const std::vector<CycleStep> kCycle = {
    {2, {"depth_1"}},
    {3, {"RGB_1"}},
    {4, {"depth_1", "ir_1"}},
    {5, {"depth_1", "RGB_1"}},
    {6, {"depth_1", "ir_1", "RGB_1"}},
    {7, {"RGBD_depth_1", "RGBD_RGB_1"}},
    {1, {"raw_1"}},
};

// The size of this process's top-level window `name` as the X server has it
// (tests run side by side on one display); empty when it is not found.
cv::Size x_window_size(const std::string& name) {
    const std::string command = "xdotool search --all --onlyvisible --pid " +
                                std::to_string(getpid()) + " --name '^" + name +
                                "$' getwindowgeometry --shell 2>/dev/null";
    std::FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return cv::Size();
    cv::Size size;
    char line[128];
    while (std::fgets(line, sizeof(line), output) != nullptr) {
        std::sscanf(line, "WIDTH=%d", &size.width);
        std::sscanf(line, "HEIGHT=%d", &size.height);
    }
    pclose(output);
    return size;
}

struct SeenWindow {
    cv::Size picture;  // empty when no picture was shown
    cv::Size image_area;
    cv::Size whole_window;
};

SeenWindow look_at(const std::string& name) {
    const auto picture = picture_sizes.find(name);
    if (picture == picture_sizes.end()) return SeenWindow{};
    return {picture->second, cv::getWindowImageRect(name).size(), x_window_size(name)};
}

using SeenWindows = std::map<std::string, SeenWindow>;

// One look at every window of the step. The windows of other tests come and
// go on the same display while the X tree is searched, so a look may miss a
// window; the step keeps the look that passed rather than looking again.
SeenWindows look_at_all(const CycleStep& step) {
    SeenWindows windows;
    for (const std::string& name : step.windows) windows[name] = look_at(name);
    return windows;
}

bool all_at_picture_size(const SeenWindows& windows) {
    for (const auto& [name, window] : windows) {
        if (window.picture.empty() || window.image_area != window.picture ||
            window.whole_window != window.picture)
            return false;
    }
    return true;
}

TEST_F(StartupTest, EveryWindowOfTheStreamCycleShowsItsPictureAtThePicturesSize) {
    qvsim::set_devices({1});
    set_show_observer(remember_picture_size);
    picture_sizes.clear();

    std::vector<SeenWindows> seen(kCycle.size());
    size_t step = 0;
    int turns = 0;
    KeySource source = [&](int delay_ms) {
        if (step == kCycle.size()) return 27;
        const int key = wait_key_or_console(delay_ms);
        if (key != -1) return key;
        SeenWindows now = look_at_all(kCycle[step]);
        if (!all_at_picture_size(now) && ++turns < kTurnLimit) return -1;
        seen[step] = std::move(now);
        ++step;
        turns = 0;
        picture_sizes.clear();
        return step == kCycle.size() ? 27 : 's';
    };
    testing::internal::CaptureStdout();
    run_rangebench(source);
    testing::internal::GetCapturedStdout();
    set_show_observer(nullptr);

    ASSERT_EQ(step, kCycle.size());
    for (size_t i = 0; i < kCycle.size(); ++i) {
        SCOPED_TRACE("stream type " + std::to_string(kCycle[i].stream_type));
        for (const std::string& name : kCycle[i].windows) {
            const SeenWindow& window = seen[i].at(name);
            EXPECT_FALSE(window.picture.empty()) << name << " showed no picture";
            EXPECT_EQ(window.image_area, window.picture) << name;
            EXPECT_EQ(window.whole_window, window.picture) << name;
        }
    }
}

}  // namespace
