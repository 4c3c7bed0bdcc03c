// The per-device windows: how they are named, made and taken down, whether
// any of them is on screen, and the one-time sizing of a resizable window to
// its first picture.
#pragma once

#include <opencv2/core.hpp>
#include <string>

// Formats a per-device window name ("depth_%d" and the like) with `number`.
// A name is at most 15 characters; one that would be longer is refused (the
// empty string), since cutting it could name another device's window.
std::string window_name(const char* format, int number);

// Makes the window `name` with highgui `flags`, always without the tool
// bar and its shortcuts; an existing window of that name is left as it is. A
// new resizable window is sized to its first picture (see
// fit_window_to_first_image).
void open_window(const std::string& name, int flags);

// Takes the window down; a window that was never made is fine to name.
void close_window(const std::string& name);

// True while at least one window made by open_window and not closed again is
// shown. One the user closed from the window manager is hidden, not gone,
// and counts as not shown; showing a new picture in it brings it back.
bool any_window_visible();

// Called with every picture just shown in `name`: a resizable window made by
// open_window that shows its first picture is sized so that the picture
// appears at its own size. The user resizes it from there.
void fit_window_to_first_image(const std::string& name, const cv::Mat& image);
