// Windows closed from the window manager: once every window of the program
// is closed that way they are hidden, not gone, and the program then takes
// ESC from its terminal as it does with no window at all. While any window
// is still on screen the terminal is left alone. Beside them, the program
// started with a standard descriptor closed, whose window must work as any.
// Windows are found by the program's process id, so other programs on the
// display do not matter.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/terminal_run.h"

// Xlib's macros (None, Bool, Status) clash with the test framework's names:
// Xlib comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace terminal_run;

// The display the test runs under, with what a window manager would do.
class TestDisplay {
public:
    TestDisplay() : display_(XOpenDisplay(nullptr)) {
        // Other programs' windows come and go while the tree is walked; a
        // request about one that has just gone fails, and that is no fault.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~TestDisplay() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool open() const { return display_ != nullptr; }

    // The windows of process `pid` that are on screen.
    std::vector<Window> shown_windows_of(pid_t pid) {
        std::vector<Window> found;
        collect(DefaultRootWindow(display_), pid, found);
        return found;
    }

    // Whether `window` is at least `width` by `height` on screen.
    bool at_least(Window window, int width, int height) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) != 0 &&
               attributes.width >= width && attributes.height >= height;
    }

    // What a window manager sends when the user closes a window (Alt+F4, the
    // title bar's close button).
    void close_as_window_manager(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    void collect(Window parent, pid_t pid, std::vector<Window>& found) {
        Window root = 0, parent_of_parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, parent, &root, &parent_of_parent, &children, &count) == 0) return;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            const bool shown = XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                               attributes.map_state == IsViewable;
            if (shown && owner(children[i]) == pid) found.push_back(children[i]);
            collect(children[i], pid, found);
        }
        if (children != nullptr) XFree(children);
    }

    // The _NET_WM_PID the toolkit sets on its top-level windows, or -1.
    pid_t owner(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        pid_t pid = -1;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                               False, XA_CARDINAL, &type, &format, &items, &left,
                               &data) == Success &&
            data != nullptr && format == 32 && items == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) XFree(data);
        return pid;
    }

    Display* display_;
};

// Waits until the program shows `count` windows and returns them; fails the
// test when they do not come.
std::vector<Window> wait_for_windows(TestDisplay& display, TerminalRun& run, size_t count) {
    std::vector<Window> windows;
    const bool shown = eventually(
        [&] {
            windows = display.shown_windows_of(run.pid());
            return windows.size() == count;
        },
        30s);
    EXPECT_TRUE(shown) << windows.size() << " windows";
    return windows;
}

// What descriptor `fd` of process `pid` is open on ("/dev/null",
// "socket:[…]"), or "" when it is not open.
std::string open_on(pid_t pid, int fd) {
    char target[64] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    return readlink(link.c_str(), target, sizeof(target) - 1) > 0 ? target : "";
}

// ESC pressed in `window`, as a user presses it there. For the ESC that ends
// the program only the press is sent: the program takes the key on its press
// and may be gone with its window before a release could follow, which would
// then fail for want of the window.
void press_esc_in(Window window, bool ends_the_program = false) {
    const std::string esc = std::string("xdotool ") + (ends_the_program ? "keydown" : "key") +
                            " --window " + std::to_string(window) + " Escape";
    ASSERT_EQ(std::system(esc.c_str()), 0);
}

TEST(WindowsClosedFromTheWindowManager, LeaveEscToTheTerminal) {
    TestDisplay display;
    ASSERT_TRUE(display.open()) << "no display";
    TerminalRun run("1,4", false);
    ASSERT_TRUE(run.wait_for_output("read_instinsics: ", 30s)) << run.output();
    // depth_1 for the first camera, depth_2 and ir_2 for the second.
    const std::vector<Window> windows = wait_for_windows(display, run, 3);
    ASSERT_EQ(windows.size(), 3u);

    // The first ESC, in a window, ends the main loop: both streams stop.
    press_esc_in(windows[0]);
    ASSERT_TRUE(run.wait_for_output_count("StopStreaming Success", 2)) << run.output();

    // With one window left on screen the terminal keeps line mode and echo.
    for (size_t i = 1; i < windows.size(); ++i) display.close_as_window_manager(windows[i]);
    ASSERT_TRUE(eventually([&] { return display.shown_windows_of(run.pid()).size() == 1; }, 10s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
    ASSERT_TRUE(run.running());

    // With none left, ESC typed on the terminal ends the program.
    display.close_as_window_manager(windows[0]);
    ASSERT_TRUE(eventually([&] { return display.shown_windows_of(run.pid()).empty(); }, 10s));
    ASSERT_TRUE(run.wait_for_key_mode(10s));
    run.type("\x1b");
    const int status = run.wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.local_flags() & kLineModeAndEcho, kLineModeAndEcho);
}

// With no standard input at start, descriptor 0 must not go to the display
// connection, whose bytes would then be read as keys: the program reads an
// empty input instead, as from /dev/null, so once its window is closed after
// the main loop the program ends.
TEST(WindowsClosedFromTheWindowManager, WithNoStandardInputEndTheProgram) {
    TestDisplay display;
    ASSERT_TRUE(display.open()) << "no display";
    TerminalRun run([] {
        close(STDIN_FILENO);
        exec_program("1", false);
    });
    ASSERT_TRUE(run.wait_for_output("read_instinsics: ", 30s)) << run.output();
    const std::vector<Window> windows = wait_for_windows(display, run, 1);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(open_on(run.pid(), STDIN_FILENO), "/dev/null");

    // ESC in the window ends the main loop; the window stays until closed.
    press_esc_in(windows[0]);
    ASSERT_TRUE(run.wait_for_output("StopStreaming Success", 30s)) << run.output();
    display.close_as_window_manager(windows[0]);
    const int status = run.wait_for_end(30s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// With standard output or error closed at start, the display connection must
// not take that descriptor: the console lines would be written into it,
// where they break the connection (no key arrives, or no window ever shows).
// The program runs as with its output thrown away.
class ClosedStandardDescriptor : public testing::TestWithParam<int> {};

TEST_P(ClosedStandardDescriptor, IsThrownAwayWhileWindowAndKeysWork) {
    const int closed = GetParam();
    TestDisplay display;
    ASSERT_TRUE(display.open()) << "no display";
    TerminalRun run([closed] {
        close(closed);
        exec_program("1", false);
    });
    const std::vector<Window> windows = wait_for_windows(display, run, 1);
    ASSERT_EQ(windows.size(), 1u) << run.output();
    EXPECT_EQ(open_on(run.pid(), closed), "/dev/null");
    // With no console line to wait for, the depth window taking its 640x480
    // picture's size tells that the main loop runs. A key pressed before,
    // while the camera is still being set up, can be lost.
    ASSERT_TRUE(eventually([&] { return display.at_least(windows[0], 640, 480); }, 30s));

    // The first ESC ends the main loop, the second the program. The pause
    // lets the first be taken alone, as a user's two presses would be.
    press_esc_in(windows[0]);
    std::this_thread::sleep_for(1s);
    press_esc_in(windows[0], true);
    const int status = run.wait_for_end(30s);
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << run.output();
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(OutputOrError, ClosedStandardDescriptor,
                         testing::Values(STDOUT_FILENO, STDERR_FILENO),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == STDOUT_FILENO ? "StandardOutputClosed"
                                                                : "StandardErrorClosed";
                         });

}  // namespace
