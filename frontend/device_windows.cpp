#include "frontend/device_windows.h"

#include <opencv2/highgui/highgui_c.h>

#include <algorithm>
#include <cstdio>
#include <opencv2/highgui.hpp>
#include <set>

namespace {

// Resizable windows made and not yet shown a picture. A resizable window
// opens at the toolkit's own default size, which shrinks the picture.
std::set<std::string>& windows_awaiting_first_image() {
    static std::set<std::string> names;
    return names;
}

// Every window made here and not taken down again. A window closed from the
// window manager stays in the toolkit, hidden, so it stays listed too.
std::set<std::string>& windows_made() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

std::string window_name(const char* format, int number) {
    char name[16];
    const int length = std::snprintf(name, sizeof(name), format, number);
    if (length <= 0 || length >= static_cast<int>(sizeof(name))) return std::string();
    return name;
}

void open_window(const std::string& name, int flags) {
    if (name.empty()) return;
    const bool existed = cvGetWindowHandle(name.c_str()) != nullptr;
    // Without the toolkit's tool bar: it widens every window to its own
    // width, whatever the picture, and its shortcuts (Ctrl+S and the like)
    // open modal dialogs that hold up the key loop.
    cv::namedWindow(name, flags | cv::WINDOW_GUI_NORMAL);
    windows_made().insert(name);
    if (existed) return;
    if ((flags & cv::WINDOW_AUTOSIZE) == 0) {
        windows_awaiting_first_image().insert(name);
    } else {
        windows_awaiting_first_image().erase(name);
    }
}

void close_window(const std::string& name) {
    if (name.empty()) return;
    windows_awaiting_first_image().erase(name);
    windows_made().erase(name);
    try {
        cv::destroyWindow(name);
    } catch (const cv::Exception&) {
    }
}

void fit_window_to_first_image(const std::string& name, const cv::Mat& image) {
    if (image.empty() || windows_awaiting_first_image().erase(name) == 0) return;
    try {
        cv::resizeWindow(name, image.cols, image.rows);
        // The size given is the whole window's; should the toolkit still
        // put a bar into it, grow the window by what the picture fell short.
        const cv::Rect shown = cv::getWindowImageRect(name);
        if (shown.width > 0 && shown.height > 0 &&
            (shown.width < image.cols || shown.height < image.rows)) {
            cv::resizeWindow(name, image.cols + std::max(0, image.cols - shown.width),
                             image.rows + std::max(0, image.rows - shown.height));
        }
    } catch (const cv::Exception&) {
    }
}

bool any_window_visible() {
    for (const std::string& name : windows_made()) {
        try {
            if (cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) > 0) return true;
        } catch (const cv::Exception&) {
            // Taken down behind our back (destroyAllWindows): not visible.
        }
    }
    return false;
}
