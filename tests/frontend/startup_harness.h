// Runs the console program's body against the stand-in camera with scripted
// keys and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <opencv2/highgui.hpp>
#include <string>
#include <vector>

#include "camera_sim/sim_control.h"
#include "frontend/app.h"
#include "frontend/globals.h"
#include "tests/support/console_capture.h"

namespace startup_test {

// Puts the program's globals back to how they are before main runs.
inline void reset_globals() {
    device_fps.clear();
    frame_counts.clear();
    stream_types.clear();
    key_p_flags.clear();
    save_raw_flags.clear();
    key_q_flags.clear();
    clicked_point = cv::Point(-1, -1);
    read_intrinsics_once = true;
    last_tick_ms = 0.0;
    ticker_running = false;
    second_elapsed = false;
}

// Feeds `keys` to the main loop, then ESC for ever (ending the loop and the
// final wait). Returns the console output.
inline std::string run_with_keys(std::deque<int> keys, int* exit_code = nullptr) {
    int key_calls = 0;
    KeySource source = [&keys, &key_calls](int) {
        ++key_calls;
        if (keys.empty()) return 27;
        const int key = keys.front();
        keys.pop_front();
        return key;
    };
    int code = -1;
    const std::string printed = console_capture::stdout_of([&] { code = run_rangebench(source); });
    if (exit_code) *exit_code = code;
    return printed;
}

inline bool window_exists(const std::string& name) {
    try {
        return cv::getWindowProperty(name, cv::WND_PROP_AUTOSIZE) >= 0;
    } catch (const cv::Exception&) {
        return false;
    }
}

inline int count_calls(const std::string& name) {
    int n = 0;
    for (const qvsim::CallRecord& call : qvsim::call_log()) n += call.name == name;
    return n;
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        cv::destroyAllWindows();
        qvsim::reset();
        reset_globals();
    }
    void TearDown() override {
        cv::destroyAllWindows();
        qvsim::reset();
        reset_globals();
    }
};

}  // namespace startup_test
