// The key wait with no window on screen: ESC from the console ends it. On a
// terminal, an ESC typed on its own or directly followed by another ends the
// wait; escape sequences and other keys are dropped. Each terminal case runs
// the wait in a child whose controlling terminal is a new pseudo-terminal,
// with the child in its foreground process group. Standard input that is not
// a terminal is read as it is: any ESC byte in it, and its end, end the wait.
#include <fcntl.h>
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

constexpr int kTurns = 40;
constexpr int kTurnMs = 30;

struct TypedCase {
    std::string name;
    std::vector<std::string> writes;  // written 150 ms apart
    int escs;                         // the waits that end with ESC
};

// Runs kTurns waits in a child on a new terminal while the parent writes
// `writes`; the child's exit code is the number of waits that gave ESC.
int esc_waits_on_terminal(const std::vector<std::string>& writes) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        int escs = 0;
        for (int turn = 0; turn < kTurns; ++turn) escs += wait_key_or_console(kTurnMs) == 27;
        _exit(escs);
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

TEST_P(ConsoleKeys, OnlyAnEscOnItsOwnEndsAWait) {
    const TypedCase& c = GetParam();
    EXPECT_EQ(esc_waits_on_terminal(c.writes), c.escs);
}

// A write reaches the program at once, so two ESCs in one write come well
// within 10 ms of each other.
INSTANTIATE_TEST_SUITE_P(
    TypedKeys, ConsoleKeys,
    testing::Values(TypedCase{"Letter", {"a"}, 0}, TypedCase{"LoneEsc", {"\x1b"}, 1},
                    TypedCase{"LetterThenEsc", {"a", "\x1b"}, 1},
                    TypedCase{"ArrowUp", {"\x1b[A"}, 0}, TypedCase{"F1", {"\x1bOP"}, 0},
                    TypedCase{"Home", {"\x1b[1~"}, 0}, TypedCase{"F5", {"\x1b[15~"}, 0},
                    TypedCase{"CtrlRight", {"\x1b[1;5C"}, 0}, TypedCase{"AltX", {"\x1bx"}, 0},
                    TypedCase{"ArrowThenLoneEsc", {"\x1b[B", "\x1b"}, 1},
                    TypedCase{"ArrowAndEscAtOnce", {"\x1b[D\x1b"}, 1},
                    TypedCase{"SequenceInTwoWrites", {"\x1b[1", ";5A"}, 0},
                    TypedCase{"TwoQuickEscs", {"\x1b\x1b"}, 2},
                    TypedCase{"HeldEsc", {"\x1b\x1b\x1b\x1b"}, 4},
                    TypedCase{"EscThenArrowAtOnce", {"\x1b\x1b[A"}, 1},
                    TypedCase{"TwoQuickEscsThenAltX", {"\x1b\x1b\x1bx"}, 2}),
    [](const testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

// Standard input replaced by `fd` for the life of the object.
class StandardInputFrom {
public:
    explicit StandardInputFrom(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    ~StandardInputFrom() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int saved_;
};

TEST(ConsoleWait, ATurnWithoutKeyLastsItsDelay) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    StandardInputFrom quiet(pipe_ends[0]);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_key_or_console(30), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

struct PipedCase {
    std::string name;
    std::string bytes;   // what the pipe holds
    bool writer_closed;  // its end has come
    int key;             // what the waits give first, -1 for nothing
};

void PrintTo(const PipedCase& c, std::ostream* out) { *out << c.name; }

class PipedInput : public testing::TestWithParam<PipedCase> {};

TEST_P(PipedInput, IsReadAsItIsAndItsEndEndsTheWait) {
    const PipedCase& c = GetParam();
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], c.bytes.data(), c.bytes.size()),
              static_cast<ssize_t>(c.bytes.size()));
    if (c.writer_closed) close(pipe_ends[1]);
    int key = -1;
    {
        StandardInputFrom piped(pipe_ends[0]);
        // Each turn reads at least once: the bytes in one, the end in the next.
        for (int turn = 0; turn < 10 && key == -1; ++turn) key = wait_key_or_console(kTurnMs);
    }
    close(pipe_ends[0]);
    if (!c.writer_closed) close(pipe_ends[1]);
    EXPECT_EQ(key, c.key);
}

INSTANTIATE_TEST_SUITE_P(Pipes, PipedInput,
                         testing::Values(PipedCase{"Esc", "\x1b", false, 27},
                                         PipedCase{"Letters", "abc", false, -1},
                                         PipedCase{"EscBeforeMoreBytes", "\x1b[A", false, 27},
                                         PipedCase{"Ended", "", true, 27},
                                         PipedCase{"LettersThenEnded", "abc", true, 27}),
                         [](const testing::TestParamInfo<PipedCase>& info) {
                             return info.param.name;
                         });

TEST(ConsoleWait, DevNullEndsTheWait) {
    const int empty = open("/dev/null", O_RDONLY);
    ASSERT_GE(empty, 0);
    int key = 0;
    {
        StandardInputFrom nothing(empty);
        key = wait_key_or_console(30);
    }
    close(empty);
    EXPECT_EQ(key, 27);
}

}  // namespace
