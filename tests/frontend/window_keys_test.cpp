// Keys pressed in a real window (xdotool under the test display) while the
// program runs: keys outside the key table change nothing, and the depth
// window shows its picture at the picture's own size.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/frontend/startup_harness.h"

namespace {

using startup_test::count_calls;
using startup_test::StartupTest;

constexpr int kTurnsBeforeKey = 20;
constexpr int kTurnsAfterKey = 30;

// Standard output goes to a file the test reads at any point.
class ConsoleFile {
public:
    ConsoleFile()
        : path_(testing::TempDir() + "window_keys_console_" + std::to_string(getpid()) + ".txt") {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        dup2(fileno(file), STDOUT_FILENO);
        std::fclose(file);
    }
    ~ConsoleFile() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        std::remove(path_.c_str());
    }
    std::string text() {
        std::fflush(stdout);
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
    int saved_ = -1;
};

struct PressedKey {
    const char* xdotool_name;
    int code;  // the full code the window reports
};

class WindowKeys : public StartupTest, public testing::WithParamInterface<PressedKey> {};

TEST_P(WindowKeys, AKeyOutsideTheTableChangesNothing) {
    std::string console_before, console_after;
    size_t calls_before = 0;
    std::vector<qvsim::CallRecord> calls_after;
    std::vector<int> keys_seen;
    int turn = 0;
    auto console = std::make_unique<ConsoleFile>();
    KeySource source = [&](int delay_ms) {
        ++turn;
        if (turn == kTurnsBeforeKey) {
            console_before = console->text();
            calls_before = qvsim::call_log().size();
            // The suite runs alone on the display (RUN_SERIAL), so this
            // process's depth_1 is the only one.
            const std::string press =
                std::string("xdotool search --sync --onlyvisible --name '^depth_1$' ") +
                "key --window %1 " + GetParam().xdotool_name;
            EXPECT_EQ(std::system(press.c_str()), 0);
        }
        if (turn == kTurnsBeforeKey + kTurnsAfterKey) {
            console_after = console->text();
            calls_after = qvsim::call_log();
            return 27;
        }
        if (turn > kTurnsBeforeKey + kTurnsAfterKey) return 27;
        const int key = wait_key_or_console(delay_ms);
        if (turn >= kTurnsBeforeKey && key != -1) keys_seen.push_back(key);
        return key;
    };
    run_rangebench(source);
    console.reset();  // test results go to the real standard output again

    EXPECT_EQ(keys_seen, std::vector<int>{GetParam().code});
    // Between the key and the end the program only polled and showed frames.
    for (size_t i = calls_before; i < calls_after.size(); ++i)
        EXPECT_EQ(calls_after[i].name, "GetLastFrameData");
    // No command wrote a line: the console grew by the measurer's lines only.
    ASSERT_EQ(console_after.compare(0, console_before.size(), console_before), 0);
    const std::string added = console_after.substr(console_before.size());
    for (const char* command_text : {"errorcode", "success", "already be", "x:"})
        EXPECT_EQ(added.find(command_text), std::string::npos) << command_text;
}

// Under X these arrive with their keysyms, whose low bytes are 'c', 'a', 'P',
// 0xbe and 'Q': read as single bytes they would be commands or near them.
INSTANTIATE_TEST_SUITE_P(NonCharacterKeys, WindowKeys,
                         testing::Values(PressedKey{"Insert", 0xff63}, PressedKey{"Print", 0xff61},
                                         PressedKey{"Home", 0xff50}, PressedKey{"F1", 0xffbe},
                                         PressedKey{"Left", 0xff51}),
                         [](const testing::TestParamInfo<PressedKey>& info) {
                             return std::string(info.param.xdotool_name);
                         });

TEST_F(StartupTest, TheDepthWindowShowsItsFirstFrameAtTheFramesSize) {
    int turn = 0;
    cv::Rect shown;
    KeySource source = [&](int delay_ms) {
        if (++turn < 20) return wait_key_or_console(delay_ms);
        if (turn == 20) shown = cv::getWindowImageRect("depth_1");
        return 27;
    };
    testing::internal::CaptureStdout();
    run_rangebench(source);
    testing::internal::GetCapturedStdout();
    EXPECT_GE(shown.width, 640);
    EXPECT_GE(shown.height, 480);
}

}  // namespace
