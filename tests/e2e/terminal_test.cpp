// rangebench on a terminal: the terminal is changed only while the program
// waits for a console ESC with no window on screen, is put back on every way
// out and before a stop, and a run in the background is never stopped for
// terminal I/O. Each test starts the real program on a pseudo-terminal of its
// own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/terminal_run.h"

namespace {

using namespace terminal_run;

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

// A terminal that is standard input but not the program's controlling
// terminal (the program was started with setsid from a shell): nothing can
// stop the program for reading it, so it takes single keys there too.
TEST(TerminalNotControlling, ALoneEscEndsTheWait) {
    TerminalRun run([] { exec_program("", false); }, TerminalRun::Session::kNoControllingTerminal);
    ASSERT_TRUE(run.wait_for_output("FindDevice errorcode:0"));
    ASSERT_TRUE(run.wait_for_key_mode()) << "the terminal was not set for single keys";
    run.type("\x1b");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

class TerminalOnSignal : public testing::TestWithParam<std::tuple<int, TerminalRun::Session>> {};

TEST_P(TerminalOnSignal, IsPutBackAndTheSignalEndsTheProgram) {
    const int signal_number = std::get<0>(GetParam());
    TerminalRun run([] { exec_program("", false); }, std::get<1>(GetParam()));
    ASSERT_TRUE(run.wait_for_output("FindDevice errorcode:0"));
    ASSERT_TRUE(run.wait_for_key_mode());
    kill(run.pid(), signal_number);
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

INSTANTIATE_TEST_SUITE_P(
    ExitSignals, TerminalOnSignal,
    testing::Combine(testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                     testing::Values(TerminalRun::Session::kControllingTerminal,
                                     TerminalRun::Session::kNoControllingTerminal)));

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

// Ctrl+Z at a shell with job control, the way a user meets it: the shell
// gets its terminal back as it was before the program started, and after fg
// the wait takes single keys again and ESC still ends the program.
struct CtrlZCase {
    const char* name;
    std::vector<const char*> shell;  // its command line
    const char* devices;             // the stand-in's device list
    const char* waiting;             // printed once the program waits
    const char* to_end;              // what ends it once it is back
};

void PrintTo(const CtrlZCase& c, std::ostream* out) { *out << c.name; }

class CtrlZAtAShell : public testing::TestWithParam<CtrlZCase> {};

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Whether process `pid` is stopped (state T in /proc).
bool is_stopped(pid_t pid) {
    const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t state = stat.rfind(')');
    return state != std::string::npos && stat.compare(state, 3, ") T") == 0;
}

TEST_P(CtrlZAtAShell, PutsTheTerminalBackAndFgResumesTheWait) {
    char folder_template[] = "/tmp/rangebench_ctrl_z_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const CtrlZCase& c = GetParam();
    const std::vector<const char*> argv = c.shell;
    TerminalRun shell([&argv] {
        setenv("PS1", "prompt$ ", 1);
        setenv("TERM", "dumb", 1);
        setenv("HISTFILE", "/dev/null", 1);
        unsetenv("ENV");
        std::vector<char*> args;
        for (const char* arg : argv) args.push_back(const_cast<char*>(arg));
        args.push_back(nullptr);
        execv(args[0], args.data());
    });
    // "$((40+2))" shows as 42 only once the shell has run the line.
    const auto run_line = [&shell](const std::string& line, const std::string& done) {
        shell.type(line + "; echo " + done + "-$((40+2))\n");
        return shell.wait_for_output(done + "-42");
    };
    ASSERT_TRUE(run_line("stty -a > " + folder + "/before", "before"));
    shell.type(std::string("QUORVALE_SIM_DEVICES=") + c.devices + " " + RANGEBENCH_PATH + "\n");
    ASSERT_TRUE(shell.wait_for_output(c.waiting));
    ASSERT_TRUE(shell.wait_for_key_mode());
    const pid_t job = shell.foreground_group();
    ASSERT_NE(job, shell.pid());

    shell.type("\x1a");  // Ctrl+Z
    ASSERT_TRUE(eventually([&] { return shell.foreground_group() == shell.pid(); }, 10s))
        << "the shell did not take its terminal back; it printed:\n"
        << shell.output();
    EXPECT_TRUE(eventually([&] { return is_stopped(job); }, 10s));
    ASSERT_TRUE(run_line("stty -a > " + folder + "/stopped", "stopped"))
        << "the shell did not read the line; it printed:\n"
        << shell.output();
    EXPECT_EQ(file_text(folder + "/stopped"), file_text(folder + "/before"));

    shell.type("fg\n");
    ASSERT_TRUE(eventually([&] { return shell.foreground_group() == job; }, 10s));
    ASSERT_TRUE(shell.wait_for_key_mode(10s));
    shell.type(c.to_end);
    ASSERT_TRUE(eventually([&] { return shell.foreground_group() == shell.pid(); }, 10s));
    ASSERT_TRUE(run_line("echo exit-$?; stty -a > " + folder + "/after", "after"));
    EXPECT_TRUE(shell.wait_for_output("exit-0"));
    EXPECT_EQ(file_text(folder + "/after"), file_text(folder + "/before"));
    shell.type("exit\n");
    shell.wait_for_end();
    for (const char* name : {"/before", "/stopped", "/after"}) std::remove((folder + name).c_str());
    rmdir(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    DashAndBash, CtrlZAtAShell,
    testing::Values(
        CtrlZCase{"DashNoCamera", {"/bin/dash", "-i"}, "", "FindDevice errorcode:0", "\x1b"},
        CtrlZCase{"BashNoCamera",
                  {"/bin/bash", "--norc", "--noprofile", "-i"},
                  "",
                  "FindDevice errorcode:0",
                  "\x1b"},
        // A listed camera starts the ticker thread, which may be the one
        // that takes the signal; two quick ESCs end both waits.
        CtrlZCase{"DashCameraNotStarted", {"/bin/dash", "-i"}, "8", "SN0:", "\x1b\x1b"},
        CtrlZCase{"BashCameraNotStarted",
                  {"/bin/bash", "--norc", "--noprofile", "-i"},
                  "8",
                  "SN0:",
                  "\x1b\x1b"}),
    [](const testing::TestParamInfo<CtrlZCase>& info) { return std::string(info.param.name); });

// Holding ESC with no window (a camera listed but not started) sends ESC
// after ESC: the first ends the main loop, a later one the program.
TEST(TerminalWithoutWindow, AHeldEscEndsBothWaits) {
    TerminalRun run("8", false);
    ASSERT_TRUE(run.wait_for_output("SN0:"));
    ASSERT_TRUE(run.wait_for_key_mode());
    ASSERT_TRUE(eventually(
        [&] {
            run.type("\x1b");
            std::this_thread::sleep_for(35ms);  // a key repeat's pace
            return !run.running();
        },
        10s));
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

// Standard input that is not the terminal (a launcher, a script, a pipe): it
// is read as it is, the terminal's modes never change, and the program ends
// on an ESC byte or at the end of the input.
enum class Input { kDevNull, kClosed, kPipe, kPipeLeftOpen };

struct InputCase {
    const char* name;
    const char* devices;
    Input input;
    std::string bytes;  // what the pipe carries
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class InputNotATerminal : public testing::TestWithParam<InputCase> {};

TEST_P(InputNotATerminal, EndsTheProgramWithoutTouchingTheTerminal) {
    const InputCase& c = GetParam();
    int pipe_ends[2] = {-1, -1};
    if (c.input == Input::kPipe || c.input == Input::kPipeLeftOpen) {
        ASSERT_EQ(pipe(pipe_ends), 0);
    }
    TerminalRun run([&c, pipe_ends] {
        if (pipe_ends[0] >= 0) {
            close(pipe_ends[1]);
            dup2(pipe_ends[0], STDIN_FILENO);
            close(pipe_ends[0]);
        } else if (c.input == Input::kDevNull) {
            const int empty = open("/dev/null", O_RDONLY);
            dup2(empty, STDIN_FILENO);
            close(empty);
        } else {
            close(STDIN_FILENO);
        }
        exec_program(c.devices, false);
    });
    const tcflag_t modes = run.local_flags();
    if (pipe_ends[0] >= 0) {
        close(pipe_ends[0]);
        ASSERT_EQ(write(pipe_ends[1], c.bytes.data(), c.bytes.size()),
                  static_cast<ssize_t>(c.bytes.size()));
        if (c.input == Input::kPipe) close(pipe_ends[1]);
    }
    bool modes_kept = true;
    const bool ended = eventually(
        [&] {
            modes_kept = modes_kept && run.local_flags() == modes;
            return !run.running();
        },
        10s);
    if (c.input == Input::kPipeLeftOpen) close(pipe_ends[1]);
    ASSERT_TRUE(ended) << "still running; it printed:\n" << run.output();
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(modes_kept);
    EXPECT_EQ(run.local_flags(), modes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputNotATerminal,
    testing::Values(InputCase{"NoCameraDevNull", "", Input::kDevNull, ""},
                    // With windows open the display connection would take
                    // descriptor 0: closed_windows_test.cpp.
                    InputCase{"NoCameraClosedInput", "", Input::kClosed, ""},
                    InputCase{"NoCameraPipeEnded", "", Input::kPipe, "typed\n"},
                    InputCase{"NoCameraPipeCarryingEsc", "", Input::kPipe, "\x1b"},
                    InputCase{"NoCameraOpenPipeCarryingEsc", "", Input::kPipeLeftOpen, "\x1b"},
                    InputCase{"CameraNotStartedDevNull", "8", Input::kDevNull, ""},
                    InputCase{"CameraNotStartedOpenPipeCarryingTwoEscs", "8", Input::kPipeLeftOpen,
                              "\x1b\x1b"}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

}  // namespace
