// The console program's body: start-up, the polling main loop and shutdown.
#pragma once

#include <functional>

#include "frontend/run_state.h"

// Waits up to `delay_ms` for a key and returns its code, or -1. Tests hand
// run_rangebench a scripted source instead of the keyboard.
using KeySource = std::function<int(int delay_ms)>;

// cv::waitKeyEx (full key codes) while a window is on screen; a turn always
// lasts its delay. With none on screen (none made, or every one closed from
// the window manager) ESC comes from the console instead, so the program can
// still be ended (see console_keys.h for what is read and when the terminal
// is touched).
int wait_key_or_console(int delay_ms);

// Reads the device list and makes the per-run arrays; false when the list
// is empty or cannot be read (already reported).
bool list_devices(RunState& run);

// Everything main does; returns the process exit code (always 0).
int run_rangebench(const KeySource& wait_key = wait_key_or_console);
