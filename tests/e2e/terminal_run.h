// A process on a pseudo-terminal of its own, for the tests that run the real
// program on a terminal, and the polling they share.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace terminal_run {

using namespace std::chrono_literals;

constexpr tcflag_t kLineModeAndEcho = ICANON | ECHO;

// Polls `condition` until it holds (true) or `limit` has passed (false).
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

inline int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Starts the program on the terminal the calling process has (see
// TerminalRun), in the foreground or in the background.
inline void exec_program(const char* devices, bool background) {
    setenv("QUORVALE_SIM_DEVICES", devices, 1);
    if (!background) {
        execl(RANGEBENCH_PATH, "rangebench", static_cast<char*>(nullptr));
        _exit(127);
    }
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execl(RANGEBENCH_PATH, "rangebench", static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(child, child);
    std::printf("child:%d\n", static_cast<int>(child));
    std::fflush(stdout);
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        _exit(100);
    }
    _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
}

// A process on a new pseudo-terminal. Its output is drained all the time (the
// box measurer writes many lines per second, which would otherwise fill the
// terminal and block the program).
class TerminalRun {
public:
    // How the process has the terminal: as its controlling terminal (a
    // login's, a terminal window's), or only as standard input, output and
    // error of a new session that has no controlling terminal (as `setsid`
    // run from a shell leaves a program).
    enum class Session { kControllingTerminal, kNoControllingTerminal };

    // Runs `child` as the leader of a new session; it must exec or _exit.
    explicit TerminalRun(const std::function<void()>& child,
                         Session session = Session::kControllingTerminal) {
        if (session == Session::kControllingTerminal) {
            pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        } else {
            pid_ = fork_on_terminal();
        }
        if (pid_ == 0) {
            child();
            _exit(127);
        }
        reader_ = std::thread([this] { drain(); });
    }
    // `devices` is the stand-in's device list ("" for no camera). In the
    // background the program runs in a process group of its own beside a
    // waiting parent that owns the terminal; the parent prints
    // "child:<pid>" first and ends with 100 if the program was stopped, with
    // 128 + the signal that ended it, or with its exit code.
    TerminalRun(const char* devices, bool background)
        : TerminalRun([devices, background] { exec_program(devices, background); }) {}
    ~TerminalRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        stop_ = true;
        reader_.join();
        if (master_ >= 0) close(master_);
    }

    pid_t pid() const { return pid_; }

    // The process group the terminal sends its keys and signals to.
    pid_t foreground_group() const { return tcgetpgrp(master_); }

    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }

    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit = 10s) {
        return wait_for_output_count(text, 1, limit);
    }

    bool wait_for_output_count(const std::string& text, int count,
                               std::chrono::milliseconds limit = 10s) {
        return eventually([&] { return occurrences(output(), text) >= count; }, limit);
    }

    tcflag_t local_flags() const {
        termios now{};
        tcgetattr(master_, &now);
        return now.c_lflag;
    }

    // Waits until line mode and echo are both off (true) or time runs out.
    bool wait_for_key_mode(std::chrono::milliseconds limit = 5s) const {
        return eventually([this] { return (local_flags() & kLineModeAndEcho) == 0; }, limit);
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    bool running() {
        if (ended_) return false;
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (done == 0) return true;
        if (done == pid_ && WIFSTOPPED(status)) {
            stopped_ = true;
            return false;
        }
        ended_ = true;
        status_ = status;
        return false;
    }

    bool stopped() const { return stopped_; }

    // The wait status once the program has ended, or -1 after `limit`.
    int wait_for_end(std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (!running()) return ended_ ? status_ : -1;
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    // Like forkpty, but the child's session does not take the terminal as its
    // controlling one: only an open() without O_NOCTTY or TIOCSCTTY would.
    pid_t fork_on_terminal() {
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();
            for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(slave, fd);
            // The test runner may have no standard input, so either end can
            // be one of 0 to 2 and was replaced by the slave just now.
            if (slave > STDERR_FILENO) close(slave);
            if (master_ > STDERR_FILENO) close(master_);
            return 0;
        }
        close(slave);
        return pid;
    }

    void drain() {
        char buffer[4096];
        while (!stop_) {
            pollfd master{master_, POLLIN, 0};
            if (poll(&master, 1, 20) <= 0) continue;
            const ssize_t count = read(master_, buffer, sizeof(buffer));
            if (count <= 0) {
                std::this_thread::sleep_for(20ms);
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(buffer, static_cast<size_t>(count));
        }
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    bool stopped_ = false;
    int status_ = 0;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

inline void PrintTo(TerminalRun::Session session, std::ostream* out) {
    *out << (session == TerminalRun::Session::kControllingTerminal ? "controlling terminal"
                                                                   : "no controlling terminal");
}

}  // namespace terminal_run
