#include "frontend/app.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/highgui.hpp>
#include <thread>

#include "frontend/camera_setup.h"
#include "frontend/fps_ticker.h"
#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "frontend/key_commands.h"
#include "quorvale/quorvale_sdk.h"

namespace {

constexpr int kKeyEsc = 27;
constexpr int kKeyWaitMs = 30;

// Puts a terminal on standard input into unbuffered, silent reading so that a
// single ESC arrives without Enter; Ctrl+C still interrupts. Restored at exit.
void make_console_read_keys() {
    static bool done = false;
    static termios saved;
    if (done) return;
    done = true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios keys = saved;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0)
        std::atexit([] { tcsetattr(STDIN_FILENO, TCSANOW, &saved); });
}

}  // namespace

bool list_devices(RunState& run) {
    int count = 0;
    int result = FindDevice(&count, nullptr);
    if (result != 0 || count <= 0) {
        print_error_code("FindDevice", result);
        return false;
    }
    std::vector<DeviceRecord> records(static_cast<size_t>(count), DeviceRecord{});
    result = FindDevice(&count, records.data());
    if (result != 0) {
        print_error_code("FindDevice2", result);
        return false;
    }
    // The library never writes more records than it was given room for.
    run.device_count = std::max(0, std::min(count, static_cast<int>(records.size())));
    run.device_records = std::move(records);
    run.device_opened.assign(run.device_count, false);
    run.integral_time_min.assign(run.device_count, 0);
    run.integral_time_max.assign(run.device_count, 0);
    run.integral_time.assign(run.device_count, 0);
    return true;
}

namespace {

void take_frame_rates(const RunState& run) {
    for (int i = 0; i < run.device_count; ++i) {
        const uint32_t id = run.device_records[i].device_id;
        device_fps[id] = frame_counts[id];
        frame_counts[id] = 0;
    }
    second_elapsed.exchange(false);
}

void main_loop(RunState& run, const KeySource& wait_key) {
    for (;;) {
        if (second_elapsed.load()) take_frame_rates(run);
        for (int i = 0; i < run.device_count; ++i) {
            const uint32_t id = run.device_records[i].device_id;
            if (read_intrinsics_once) {
                read_intrinsics_once = false;
                read_and_apply_intrinsics(id, true);
            }
            if (run.device_opened[i]) {
                FrameSet* set = nullptr;
                if (GetLastFrameData(id, &set) == 0 && set != nullptr) process_frame_data(id, set);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int key = wait_key(kKeyWaitMs);
        if (key == kKeyEsc) return;
        run_key_command(key, run);
    }
}

void stop_streams(RunState& run) {
    for (int i = 0; i < run.device_count; ++i) {
        if (!run.device_opened[i]) continue;
        const int result = StopStreaming(run.device_records[i].device_id);
        if (result == 0)
            printf("StopStreaming Success\n");
        else
            print_error_code("StopStreaming", result);
    }
    run = RunState{};
}

}  // namespace

int wait_key_or_console(int delay_ms) {
    const auto start = std::chrono::steady_clock::now();
    const int key = cv::waitKey(delay_ms);
    if (key != -1) return key;
    // With no window open waitKey returns at once: keep the turn at its length
    // and let a console ESC count instead of spinning a core. Commands are
    // typed into the windows; other console keys are dropped.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    const int remaining = std::max(0, delay_ms - static_cast<int>(spent));
    if (isatty(STDIN_FILENO)) {
        make_console_read_keys();
        pollfd console{STDIN_FILENO, POLLIN, 0};
        if (poll(&console, 1, remaining) > 0 && (console.revents & POLLIN)) {
            unsigned char c = 0;
            if (read(STDIN_FILENO, &c, 1) == 1 && c == kKeyEsc) return kKeyEsc;
        }
    } else if (remaining > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(remaining));
    }
    return -1;
}

int run_rangebench(const KeySource& wait_key) {
    printf("QuorvaleSDK Test Demo\n");
    print_sdk_version();
    int result = InitSDK();
    if (result != 0) print_error_code("InitSDK", result);

    RunState run;
    if (list_devices(run)) {
        for (int i = 0; i < run.device_count; ++i) set_up_device(run, i);
        ticker_running.exchange(true);
        ticker_thread = std::thread(fps_ticker);
        main_loop(run, wait_key);
        stop_streams(run);
    }

    result = UnInitSDK();
    if (result != 0) print_error_code("UnInitSDK", result);
    ticker_running.exchange(false);
    if (ticker_thread.joinable()) ticker_thread.join();
    fflush(stdout);
    while (wait_key(kKeyWaitMs) != kKeyEsc) {
    }
    return 0;
}
