// The console program's body: start-up, the polling main loop and shutdown.
#pragma once

#include <functional>

#include "frontend/run_state.h"

// Waits up to `delay_ms` for a key and returns its code, or -1. Tests hand
// run_rangebench a scripted source instead of the keyboard.
using KeySource = std::function<int(int delay_ms)>;

// cv::waitKeyEx (full key codes), but a turn always lasts its delay, and with
// no window open a lone ESC typed on the console is seen too, so the program
// can be ended then (see console_keys.h for when the terminal is touched).
int wait_key_or_console(int delay_ms);

// Reads the device list and makes the per-run arrays; false when the list
// is empty or cannot be read (already reported).
bool list_devices(RunState& run);

// Everything main does; returns the process exit code (always 0).
int run_rangebench(const KeySource& wait_key = wait_key_or_console);
