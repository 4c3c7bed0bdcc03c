// ESC typed on the console, for the waits that have no window to take keys.
//
// The terminal is changed (no line mode, no echo, so that one ESC arrives
// without Enter) only while such a wait runs, only when standard input is a
// terminal whose foreground process group is ours, and it is put back when
// the wait has its ESC, at exit and on SIGHUP, SIGINT, SIGQUIT and SIGTERM.
// In the background, or with standard input not a terminal, nothing is read
// and the terminal is never touched, so the program is never stopped for
// terminal I/O.
#pragma once

// Waits up to `timeout_ms` for a lone ESC on the console; true when one came.
// An escape sequence (ESC followed at once by more bytes, as arrow and
// function keys send) is read whole and ignored, as is every other byte.
// Returns false at once when the console cannot be read; the caller lets the
// rest of its turn pass.
bool wait_for_console_esc(int timeout_ms);

// Puts the terminal back as it was before the first console wait changed it;
// nothing when no wait changed it, or from the background.
void restore_console();
