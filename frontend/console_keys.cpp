#include "frontend/console_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned char kEsc = 0x1b;
// A terminal sends the bytes of one key together; when nothing follows an ESC
// within this time, the ESC was typed on its own.
constexpr int kSequenceGapMs = 50;

// Signals caught while the terminal is in single-key mode. The exit signals
// put the terminal back and then take their default action, once; Ctrl+Z
// puts it back, stops the program and is caught again after fg.
struct CaughtSignal {
    int number;
    void (*handler)(int);
    unsigned flags;  // SA_ bits, some beyond int's range
};
void restore_and_reraise(int signal_number);
void restore_and_stop(int signal_number);
constexpr CaughtSignal kCaughtSignals[] = {
    {SIGHUP, restore_and_reraise, SA_RESETHAND},
    {SIGINT, restore_and_reraise, SA_RESETHAND},
    {SIGQUIT, restore_and_reraise, SA_RESETHAND},
    {SIGTERM, restore_and_reraise, SA_RESETHAND},
    // SA_NODEFER: the stop raised inside the handler takes effect at once.
    {SIGTSTP, restore_and_stop, SA_RESETHAND | SA_NODEFER},
};
constexpr int kCaughtSignalCount = sizeof(kCaughtSignals) / sizeof(kCaughtSignals[0]);

// The terminal as it was before the first console wait; read by the signal
// handlers, so it is written only while terminal_changed is 0.
termios saved_terminal;
volatile sig_atomic_t terminal_changed = 0;
bool handlers_installed = false;
struct sigaction previous_actions[kCaughtSignalCount];
struct sigaction stop_action;

// Bytes read from standard input and not judged yet: what followed the ESC
// that ended the last wait (the second of two quick ESCs is an ESC of its
// own), or the start of a key whose rest had not come when a wait was cut
// short.
std::string& unread_input() {
    static std::string bytes;
    return bytes;
}

// Whether the terminal on standard input may be read and changed: it is our
// controlling terminal with our process group in its foreground, or it is not
// our controlling terminal at all (a program started by setsid), and then
// nothing stops us for terminal I/O. Standard input must be a terminal.
// Async-signal-safe.
bool terminal_is_ours() {
    const int saved_errno = errno;
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    const bool ours = group == -1 ? errno == ENOTTY : group == getpgrp();
    errno = saved_errno;
    return ours;
}

// Async-signal-safe, as are the two handlers below.
void put_terminal_back() {
    if (terminal_changed && terminal_is_ours()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    }
}

// The signal's default action (restored by SA_RESETHAND) runs once the
// handler returns.
void restore_and_reraise(int signal_number) {
    put_terminal_back();
    terminal_changed = 0;
    raise(signal_number);
}

// The shell gets its terminal back as it was before the program started;
// terminal_changed stays set, so after fg the next turn of the wait finds
// line mode and switches to single keys again.
void restore_and_stop(int signal_number) {
    const int saved_errno = errno;
    put_terminal_back();
    raise(signal_number);  // stops here until SIGCONT
    if (terminal_changed) sigaction(signal_number, &stop_action, nullptr);
    errno = saved_errno;
}

void install_signal_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int i = 0; i < kCaughtSignalCount; ++i) {
        struct sigaction current {};
        sigaction(kCaughtSignals[i].number, nullptr, &current);
        previous_actions[i] = current;
        // A signal the caller chose to ignore (nohup, a background job of a
        // script) stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = kCaughtSignals[i].handler;
        action.sa_flags = static_cast<int>(kCaughtSignals[i].flags);
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGTTOU);
        if (kCaughtSignals[i].number == SIGTSTP) stop_action = action;
        sigaction(kCaughtSignals[i].number, &action, nullptr);
    }
    static bool restored_at_exit = false;
    if (!restored_at_exit) std::atexit(restore_console);
    restored_at_exit = true;
}

void remove_signal_handlers() {
    if (!handlers_installed) return;
    handlers_installed = false;
    for (int i = 0; i < kCaughtSignalCount; ++i) {
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        sigaction(kCaughtSignals[i].number, &previous_actions[i], nullptr);
    }
}

// Single keys without Enter and without echo; Ctrl+C and the other signal
// keys keep working. Re-applied when something (a shell after Ctrl+Z and fg)
// put line mode back in the meantime.
bool enter_key_mode() {
    if (!terminal_changed) {
        if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
        install_signal_handlers();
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

enum class Input { kBytes, kNothing, kEnded, kInterrupted };

// Appends what standard input holds to `bytes`, waiting up to `timeout_ms`
// for the first byte. kEnded: nothing can come any more (end of a pipe or
// file, or an input that cannot be read). A terminal in single-key mode
// reads 0 bytes when it has none, so it never ends. kInterrupted: a signal
// came (Ctrl+Z and fg among them), so the terminal mode is checked again.
Input read_input(int timeout_ms, std::string& bytes) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, timeout_ms < 0 ? 0 : timeout_ms);
    if (ready < 0) return errno == EINTR ? Input::kInterrupted : Input::kNothing;
    if (ready == 0) return Input::kNothing;
    if ((input.revents & POLLNVAL) != 0) return Input::kEnded;
    char buffer[256];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
    if (count > 0) {
        bytes.append(buffer, static_cast<size_t>(count));
        return Input::kBytes;
    }
    if (count < 0 && errno == EINTR) return Input::kInterrupted;
    if (count < 0 && errno == EAGAIN) return Input::kNothing;
    return isatty(STDIN_FILENO) ? Input::kNothing : Input::kEnded;
}

// Index just past the escape sequence at the start of `bytes` (which holds
// at least two bytes), or npos while it is unfinished: ESC [ parameters
// final byte (arrows, Home, function keys), ESC O and one byte (keypad, F1
// to F4), otherwise ESC and the one byte after it (Alt+key).
size_t sequence_end(const std::string& bytes) {
    const char kind = bytes[1];
    if (kind == '[') {
        for (size_t i = 2; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x40 && c <= 0x7e) return i + 1;
        }
        return std::string::npos;
    }
    if (kind == 'O') return bytes.size() >= 3 ? 3 : std::string::npos;
    return 2;
}

// Reads standard input until an ESC stands on its own, or `timeout_ms` has
// passed; true at that ESC, and at the end of the input. Only a terminal
// sends keys as escape sequences; from any other input every ESC byte is an
// ESC.
bool take_esc(int timeout_ms, bool from_terminal) {
    std::string& bytes = unread_input();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool first_read = true;
    for (;;) {
        const size_t esc = bytes.find(static_cast<char>(kEsc));
        bytes.erase(0, esc == std::string::npos ? bytes.size() : esc);
        if (bytes.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Input that never stops coming (a stream without ESC) ends the
            // turn at its time all the same.
            if (left.count() <= 0 && !first_read) return false;
            first_read = false;
            const Input input = read_input(static_cast<int>(left.count()), bytes);
            if (input == Input::kEnded) return true;
            if (input != Input::kBytes) return false;
            continue;
        }
        // An ESC directly followed by another (a quick double press, a held
        // key) is an ESC; the second is judged on its own next.
        if (!from_terminal || (bytes.size() >= 2 && static_cast<unsigned char>(bytes[1]) == kEsc)) {
            bytes.erase(0, 1);
            return true;
        }
        const size_t end = bytes.size() >= 2 ? sequence_end(bytes) : std::string::npos;
        if (end != std::string::npos) {
            bytes.erase(0, end);
            continue;
        }
        // The rest of a key comes at once; when nothing follows, an ESC was
        // typed on its own and an unfinished sequence is dropped.
        const Input more = read_input(kSequenceGapMs, bytes);
        if (more == Input::kBytes) continue;
        if (more == Input::kInterrupted) return false;
        const bool lone_esc = bytes.size() == 1;
        bytes.clear();
        if (lone_esc || more == Input::kEnded) return true;
    }
}

}  // namespace

bool wait_for_console_esc(int timeout_ms) {
    TerminalStopsBlocked guard;
    // A terminal is read only when it is ours, in single-key mode; any other
    // input is read as it is.
    const bool from_terminal = isatty(STDIN_FILENO) != 0;
    if (from_terminal && (!terminal_is_ours() || !enter_key_mode())) return false;
    return take_esc(timeout_ms, from_terminal);
}

void restore_console() {
    if (!terminal_changed) return;
    TerminalStopsBlocked guard;
    // From the background the terminal belongs to another job; the shell has
    // set it up for that job already.
    if (!terminal_is_ours()) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    remove_signal_handlers();
}

void keep_standard_descriptors_open() {
    // In order: open() takes the lowest free descriptor, so each one opened
    // here lands on the descriptor it is meant for.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int empty = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (empty >= 0 && empty != fd) close(empty);
    }
}
