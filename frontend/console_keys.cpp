#include "frontend/console_keys.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr unsigned char kEsc = 0x1b;
// A terminal sends the bytes of one key together; when nothing follows an ESC
// within this time, the ESC was typed on its own.
constexpr int kSequenceGapMs = 50;
constexpr int kExitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kExitSignalCount = sizeof(kExitSignals) / sizeof(kExitSignals[0]);

// The terminal as it was before the first console wait; read by the signal
// handler, so it is written only while terminal_changed is 0.
termios saved_terminal;
volatile sig_atomic_t terminal_changed = 0;
bool handlers_installed = false;
struct sigaction previous_actions[kExitSignalCount];

bool in_foreground() {
    if (!isatty(STDIN_FILENO)) return false;
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group != -1 && group == getpgrp();
}

// Async-signal-safe: puts the terminal back, then the signal's default
// action (restored by SA_RESETHAND) runs once the handler returns.
void restore_and_reraise(int signal_number) {
    if (terminal_changed && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    }
    terminal_changed = 0;
    raise(signal_number);
}

void install_exit_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int i = 0; i < kExitSignalCount; ++i) {
        struct sigaction current {};
        sigaction(kExitSignals[i], nullptr, &current);
        previous_actions[i] = current;
        // A signal the caller chose to ignore (nohup, a background job of a
        // script) stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGTTOU);
        sigaction(kExitSignals[i], &action, nullptr);
    }
    static bool restored_at_exit = false;
    if (!restored_at_exit) std::atexit(restore_console);
    restored_at_exit = true;
}

void remove_exit_handlers() {
    if (!handlers_installed) return;
    handlers_installed = false;
    for (int i = 0; i < kExitSignalCount; ++i) {
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        sigaction(kExitSignals[i], &previous_actions[i], nullptr);
    }
}

// Single keys without Enter and without echo; Ctrl+C and the other signal
// keys keep working. Re-applied when something (a shell after Ctrl+Z and fg)
// put line mode back in the meantime.
bool enter_key_mode() {
    if (!terminal_changed) {
        if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
        install_exit_handlers();
    } else {
        termios now{};
        if (tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0) return true;
    }
    termios keys = saved_terminal;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    terminal_changed = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
        restore_console();
        return false;
    }
    return true;
}

// With SIGTTIN and SIGTTOU blocked, a terminal call made from the background
// after all (the job was moved there between check and call) fails instead
// of stopping the program.
class TerminalStopsBlocked {
public:
    TerminalStopsBlocked() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGTTIN);
        sigaddset(&stops, SIGTTOU);
        pthread_sigmask(SIG_BLOCK, &stops, &previous_);
    }
    ~TerminalStopsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TerminalStopsBlocked(const TerminalStopsBlocked&) = delete;
    TerminalStopsBlocked& operator=(const TerminalStopsBlocked&) = delete;

private:
    sigset_t previous_;
};

// What the terminal holds, waiting up to `timeout_ms` for the first byte.
std::string read_console(int timeout_ms) {
    pollfd console{STDIN_FILENO, POLLIN, 0};
    if (poll(&console, 1, timeout_ms) <= 0 || (console.revents & POLLIN) == 0) return {};
    char buffer[256];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

// Index just past the escape sequence that starts with the ESC at `start`,
// or npos while it is unfinished: ESC [ parameters final byte (arrows,
// Home, function keys), ESC O and one byte (keypad, F1 to F4), otherwise ESC
// and the one byte after it (Alt+key, a second ESC).
size_t sequence_end(const std::string& bytes, size_t start) {
    if (start + 1 >= bytes.size()) return std::string::npos;
    const char kind = bytes[start + 1];
    if (kind == '[') {
        for (size_t i = start + 2; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x40 && c <= 0x7e) return i + 1;
        }
        return std::string::npos;
    }
    if (kind == 'O') return start + 3 <= bytes.size() ? start + 3 : std::string::npos;
    return start + 2;
}

bool take_lone_esc(int timeout_ms) {
    std::string bytes = read_console(timeout_ms);
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) != kEsc) {
            ++i;
            continue;
        }
        const size_t end = sequence_end(bytes, i);
        if (end != std::string::npos) {
            i = end;
            continue;
        }
        const std::string more = read_console(kSequenceGapMs);
        // Nothing followed: a lone ESC when it was the last byte; an
        // unfinished sequence is dropped.
        if (more.empty()) return i + 1 == bytes.size();
        bytes += more;
    }
    return false;
}

}  // namespace

bool wait_for_console_esc(int timeout_ms) {
    TerminalStopsBlocked guard;
    if (!in_foreground() || !enter_key_mode()) return false;
    return take_lone_esc(timeout_ms);
}

void restore_console() {
    if (!terminal_changed) return;
    TerminalStopsBlocked guard;
    // From the background the terminal belongs to another job; the shell has
    // set it up for that job already.
    if (!in_foreground()) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    remove_exit_handlers();
}
