// The key wait on a terminal: ESC typed on the console ends the program even
// with no window open; other console keys select no command.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "tests/frontend/startup_harness.h"

namespace {

// Standard input becomes the slave side of a pseudo terminal for the test.
class ConsoleKeys : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // Single keys without Enter, whichever test put the program's own
        // console set-up in place first.
        termios keys{};
        ASSERT_EQ(tcgetattr(slave_, &keys), 0);
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &keys), 0);
        saved_stdin_ = dup(STDIN_FILENO);
        ASSERT_EQ(dup2(slave_, STDIN_FILENO), STDIN_FILENO);
        cv::destroyAllWindows();
    }
    void TearDown() override {
        dup2(saved_stdin_, STDIN_FILENO);
        close(saved_stdin_);
        close(slave_);
        close(master_);
    }
    void type(const char* keys, size_t count) {
        ASSERT_EQ(write(master_, keys, count), static_cast<ssize_t>(count));
    }

    int master_ = -1;
    int slave_ = -1;
    int saved_stdin_ = -1;
};

TEST_F(ConsoleKeys, EscIsSeenAndOtherKeysAreDropped) {
    type("a", 1);
    EXPECT_EQ(wait_key_or_console(100), -1);
    type("\x1b", 1);
    EXPECT_EQ(wait_key_or_console(100), 27);
}

TEST_F(ConsoleKeys, ATurnWithoutKeyLastsItsDelay) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_key_or_console(30), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
}

}  // namespace
