// rangebench on a terminal: the terminal is changed only while the program
// waits for a console ESC with no window open, is put back on every way out,
// and a run in the background is never stopped for terminal I/O. Each test
// starts the real program on a pseudo-terminal of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr tcflag_t kLineModeAndEcho = ICANON | ECHO;

// A program on a new pseudo-terminal. Its output is drained all the time (the
// box measurer writes many lines per second, which would otherwise fill the
// terminal and block the program).
class TerminalRun {
public:
    // `devices` is the stand-in's device list ("" for no camera). In the
    // background the program runs in a process group of its own beside a
    // waiting parent that owns the terminal; the parent prints
    // "child:<pid>" first and ends with 100 if the program was stopped, with
    // 128 + the signal that ended it, or with its exit code.
    TerminalRun(const char* devices, bool background) {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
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
        reader_ = std::thread([this] { drain(); });
    }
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

    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }

    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    tcflag_t local_flags() const {
        termios now{};
        tcgetattr(master_, &now);
        return now.c_lflag;
    }

    // Waits until line mode and echo are both off (true) or time runs out.
    bool wait_for_key_mode(std::chrono::milliseconds limit = 5s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if ((local_flags() & kLineModeAndEcho) == 0) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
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

TEST(TerminalWithoutCamera, AnArrowKeyDoesNotEndTheWaitALoneEscDoes) {
    TerminalRun run("", false);
    ASSERT_TRUE(run.wait_for_output("FindDevice errorcode:0"));
    ASSERT_TRUE(run.wait_for_key_mode());
    for (const char* key : {"\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[1;5C", "x"}) {
        run.type(key);
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(run.running()) << "ended by " << testing::PrintToString(std::string(key));
    }
    run.type("\x1b");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

class TerminalOnSignal : public testing::TestWithParam<int> {};

TEST_P(TerminalOnSignal, IsPutBackAndTheSignalEndsTheProgram) {
    TerminalRun run("", false);
    ASSERT_TRUE(run.wait_for_output("FindDevice errorcode:0"));
    ASSERT_TRUE(run.wait_for_key_mode());
    kill(run.pid(), GetParam());
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

INSTANTIATE_TEST_SUITE_P(ExitSignals, TerminalOnSignal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

TEST(TerminalWithWindows, KeepsEchoAndLineMode) {
    TerminalRun run("1", false);
    ASSERT_TRUE(run.wait_for_output("read_instinsics: "));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(run.running());
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
    run.type("typed\n");
    EXPECT_TRUE(run.wait_for_output("typed", 2s)) << "not echoed";
    kill(run.pid(), SIGTERM);
    run.wait_for_end();
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

class TerminalInBackground : public testing::TestWithParam<const char*> {};

TEST_P(TerminalInBackground, TheRunIsNotStopped) {
    TerminalRun run(GetParam(), true);
    ASSERT_TRUE(run.wait_for_output("child:"));
    const std::string out = run.output();
    const pid_t child = static_cast<pid_t>(std::atoi(out.c_str() + out.find("child:") + 6));
    ASSERT_GT(child, 0);
    ASSERT_TRUE(run.wait_for_output(*GetParam() ? "read_instinsics: " : "FindDevice errorcode:0"));
    const size_t shown_so_far = run.output().size();
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(run.running()) << "the program was stopped or ended";
    // With a camera the frames keep coming (the measurer keeps printing).
    if (*GetParam()) {
        EXPECT_GT(run.output().size(), shown_so_far);
    }
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
    kill(child, SIGTERM);
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCamera, TerminalInBackground, testing::Values("", "1"));

}  // namespace
