/*
 * Drives the whole console run: the device list is read into a RunState, each device is set up,
 * and a frame-rate ticker thread starts before the main loop. Each turn of the loop copies frame
 * counts into rates once the ticker's flag is up, polls the latest frame set of every opened
 * device, then waits for one key, which ends the loop (ESC) or goes to the key commands. Shutdown
 * stops only the opened streams, resets the run state, uninitialises the library, joins the ticker
 * and then waits for a last ESC.
 */
#include "frontend/app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <opencv2/highgui.hpp>
#include <thread>

#include "frontend/camera_setup.h"
#include "frontend/console_keys.h"
#include "frontend/device_windows.h"
#include "frontend/fps_ticker.h"
#include "frontend/frame_handler.h"
#include "frontend/globals.h"
#include "frontend/key_commands.h"
#include "frontend/raw_frame_saver.h"
#include "quorvale/quorvale_sdk.h"

namespace {

constexpr int kKeyEsc = 27;
constexpr int kKeyWaitMs = 30;

}  // namespace

bool list_devices(RunState& run) {
    int count = 0;
    // The first call passes no buffer and asks only for the count; a count of 0 or less is
    // reported even when the call succeeded, then with code 0.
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
    // Each per-device array gets one entry per kept record, indexed like device_records, starting
    // unopened and with zero times.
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
        // Zeroed here, so the next copy holds only the frames counted since this one.
        frame_counts[id] = 0;
    }
    second_elapsed.exchange(false);
}

void main_loop(RunState& run, const KeySource& wait_key) {
    for (;;) {
        if (second_elapsed.load()) take_frame_rates(run);
        for (int i = 0; i < run.device_count; ++i) {
            const uint32_t id = run.device_records[i].device_id;
            // The flag is consumed by the first device of the turn, so only that device's
            // intrinsics are read and applied.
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
        // Any key but ESC, including -1 for no key, goes on to the key commands.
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
    // The reset leaves device_count at 0, so nothing run later reaches the old devices.
    run = RunState{};
}

}  // namespace

int wait_key_or_console(int delay_ms) {
    // The end is fixed before any waiting, so time spent in the window wait counts against the
    // turn; a negative delay counts as 0 here.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, delay_ms));
    if (any_window_visible()) {
        // The windows take the keys; the terminal stays as the user has it.
        restore_console();
        const int key = cv::waitKeyEx(delay_ms);
        if (key != -1) return key;
    } else {
        // Windows closed from the window manager are only hidden: their
        // events still want handling, but only a moment of the turn, since
        // no key can come from them.
        const int key = cv::waitKeyEx(1);
        if (key != -1) return key;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (wait_for_console_esc(static_cast<int>(left.count()))) {
            restore_console();
            return kKeyEsc;
        }
    }
    // Keep the turn at its length rather than spin a core.
    std::this_thread::sleep_until(end);
    return -1;
}

int run_rangebench(const KeySource& wait_key) {
    keep_standard_descriptors_open();
    printf("QuorvaleSDK Test Demo\n");
    print_sdk_version();
    int result = InitSDK();
    // A failed start is only reported; the device list is still read.
    if (result != 0) print_error_code("InitSDK", result);

    RunState run;
    if (list_devices(run)) {
        for (int i = 0; i < run.device_count; ++i) set_up_device(run, i);
        // The ticker starts only when devices were listed; below, its flag is cleared either way
        // and the thread is joined only if it was started.
        ticker_running.exchange(true);
        ticker_thread = std::thread(fps_ticker);
        main_loop(run, wait_key);
        stop_streams(run);
    }
    report_dropped_raw_frames();

    result = UnInitSDK();
    if (result != 0) print_error_code("UnInitSDK", result);
    ticker_running.exchange(false);
    if (ticker_thread.joinable()) ticker_thread.join();
    fflush(stdout);
    // After shutdown the program still waits for one more ESC before it returns.
    while (wait_key(kKeyWaitMs) != kKeyEsc) {
    }
    restore_console();
    return 0;
}
