// The key wait on a terminal with no window open: a lone ESC typed on the
// console ends the wait, escape sequences and other keys are dropped. Each
// case runs the wait in a child whose controlling terminal is a new
// pseudo-terminal, with the child in its foreground process group.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/frontend/startup_harness.h"

namespace {

using namespace std::chrono_literals;

constexpr int kSawEsc = 0;
constexpr int kNoEsc = 1;

struct TypedCase {
    std::string name;
    std::vector<std::string> writes;  // written 150 ms apart
    int expected;                     // kSawEsc or kNoEsc
};

// Runs `turns` waits of `delay_ms` in a child on a new terminal while the
// parent writes `writes`; the child's exit code says whether a wait gave ESC.
int run_waits_on_terminal(const std::vector<std::string>& writes, int turns, int delay_ms) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        for (int turn = 0; turn < turns; ++turn)
            if (wait_key_or_console(delay_ms) == 27) _exit(kSawEsc);
        _exit(kNoEsc);
    }
    if (child < 0) return -1;
    // Typing starts once the wait has the terminal in single-key mode.
    termios modes{};
    for (int i = 0; i < 200; ++i) {
        tcgetattr(master, &modes);
        if ((modes.c_lflag & ICANON) == 0) break;
        std::this_thread::sleep_for(10ms);
    }
    for (const std::string& bytes : writes) {
        if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
        std::this_thread::sleep_for(150ms);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ConsoleKeys : public testing::TestWithParam<TypedCase> {};

TEST_P(ConsoleKeys, OnlyALoneEscEndsTheWait) {
    const TypedCase& c = GetParam();
    EXPECT_EQ(run_waits_on_terminal(c.writes, 40, 30), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    TypedKeys, ConsoleKeys,
    testing::Values(TypedCase{"Letter", {"a"}, kNoEsc}, TypedCase{"LoneEsc", {"\x1b"}, kSawEsc},
                    TypedCase{"LetterThenEsc", {"a", "\x1b"}, kSawEsc},
                    TypedCase{"ArrowUp", {"\x1b[A"}, kNoEsc}, TypedCase{"F1", {"\x1bOP"}, kNoEsc},
                    TypedCase{"Home", {"\x1b[1~"}, kNoEsc}, TypedCase{"F5", {"\x1b[15~"}, kNoEsc},
                    TypedCase{"CtrlRight", {"\x1b[1;5C"}, kNoEsc},
                    TypedCase{"AltX", {"\x1bx"}, kNoEsc},
                    TypedCase{"ArrowThenLoneEsc", {"\x1b[B", "\x1b"}, kSawEsc},
                    TypedCase{"ArrowAndEscAtOnce", {"\x1b[D\x1b"}, kSawEsc},
                    TypedCase{"SequenceInTwoWrites", {"\x1b[1", ";5A"}, kNoEsc}),
    [](const testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

TEST(ConsoleWait, ATurnWithoutKeyLastsItsDelay) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_key_or_console(30), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
}

TEST(ConsoleWait, StandardInputNotATerminalIsNeverRead) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], "\x1b", 1), 1);
    const int saved_stdin = dup(STDIN_FILENO);
    dup2(pipe_ends[0], STDIN_FILENO);
    const int key = wait_key_or_console(30);
    pollfd still_there{STDIN_FILENO, POLLIN, 0};
    const int unread = poll(&still_there, 1, 0);
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(unread, 1);
}

}  // namespace
