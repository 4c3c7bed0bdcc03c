// ESC from the console, for the waits that have no window on screen to take
// keys.
//
// A terminal is changed (no line mode, no echo, so that one ESC arrives
// without Enter) only while such a wait runs and only when it is standard
// input with our process group in its foreground, or standard input that is
// not our controlling terminal at all (a program started by setsid), which
// cannot stop us. It is put back when the wait has its ESC, at exit, on
// SIGHUP, SIGINT, SIGQUIT and SIGTERM, and on Ctrl+Z before the program
// stops; after fg the wait takes single keys again. From the background of
// its controlling terminal the program neither reads nor touches it, so it
// is never stopped for terminal I/O. Standard input that is not a terminal
// (a pipe, a file, /dev/null) is read as it is, and no terminal mode changes.
#pragma once

// Waits up to `timeout_ms` for ESC on standard input; true when one came.
// On a terminal an ESC counts when nothing follows it at once, or when
// another ESC does (two quick presses, a held key: the second is read as an
// ESC of its own); other escape sequences (ESC followed at once by more
// bytes, as arrow, function and Alt keys send) are read whole and ignored, as
// is every other byte. From input that is not a terminal every ESC byte
// counts, and so does its end: nothing else could come from it. Returns
// false early when the console cannot be read or a signal cut the wait
// short; the caller lets the rest of its turn pass.
bool wait_for_console_esc(int timeout_ms);

// Puts the terminal back as it was before the first console wait changed it;
// nothing when no wait changed it, or from the background.
void restore_console();

// Opens /dev/null on each of standard input, output and error that is not
// open (input for reading, the others for writing), so that none of those
// descriptors is handed to something else, the display connection above
// all, whose bytes would be read as keys or which console lines would break.
// An empty input then ends the console wait as any ended input does, and
// console lines are thrown away.
void keep_standard_descriptors_open();
