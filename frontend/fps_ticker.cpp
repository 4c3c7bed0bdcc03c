/*
 * Polls OpenCV's tick clock about once a millisecond on its own thread and sets second_elapsed
 * once per elapsed second, restarting the interval from that reading.
 */
#include "frontend/fps_ticker.h"

#include <chrono>
#include <opencv2/core/utility.hpp>
#include <thread>

#include "frontend/globals.h"

void fps_ticker() {
    while (ticker_running.load()) {
        const double now_ms = cv::getTickCount() / cv::getTickFrequency() * 1000.0;
        if (now_ms - last_tick_ms >= 1000.0) {
            second_elapsed.exchange(true);
            last_tick_ms = now_ms;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
