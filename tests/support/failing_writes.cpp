/*
 * Implements the child-process helpers. run_in_child forks, sends the child's standard output and
 * error into pipes, runs the step and exits with 0, while the parent drains both pipes and reaps
 * the child. The other helpers are meant to be called inside that step, since they change the
 * calling process for good: file size limits, seccomp filters that refuse chosen calls with an
 * errno, dropping root, and a removed current directory. A helper whose set-up fails ends the
 * child with its own exit code (90 to 93).
 */
#include "tests/support/failing_writes.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>

namespace failing_writes {

namespace {

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    // Reads until end of file; a read error ends the loop, keeping what was read so far.
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) != 0;) {
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& step) {
    ChildResult result;
    int out_pipe[2];
    int err_pipe[2];
    // On failure the default result is returned: exit_code -1 and empty texts.
    if (pipe(out_pipe) != 0) return result;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    // Flushing before fork keeps buffered output from being printed twice, once by each process's
    // copy.
    std::fflush(nullptr);
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        step();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        // _exit does not flush stdio, hence the explicit flushes above.
        _exit(0);
    }
    // The parent closes its write ends so that drain sees end of file once the child exits;
    // otherwise read would block forever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }
    // Output stays small; standard error is read after standard output.
    result.out = drain(out_pipe[0]);
    result.err = drain(err_pipe[0]);
    int status = 0;
    // A child ended by a signal leaves exit_code at -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}

void limit_file_size(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // Only the soft limit changes; the hard limit is kept as read. A soft limit above the hard one
    // makes setrlimit fail, which ends the child with 90.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
}

void limit_file_size_to_4_kib() { limit_file_size(4096); }

namespace {

// Installs a seccomp filter whose program starts with `checks`: calls of
// another architecture go through, and the checks see the call's number
// loaded.
void install_filter(std::initializer_list<sock_filter> checks) {
    // On x86_64 the jump skips the allow; other architectures return allow at once. The last
    // statement loads the call number for the appended checks.
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    filter.insert(filter.end(), checks);
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without no_new_privs, a process that is not root cannot install a filter. Either failure
    // ends the child with 92.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        _exit(92);
    }
}

// The low word of the call's argument `index`, for the checks above.
constexpr std::uint32_t argument(int index) {
    // Each argument in seccomp_data is 8 bytes, and loading 4 bytes at its offset gives the low
    // half on little-endian x86_64.
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * index);
}

constexpr std::uint32_t refusal(int error) {
    // The errno travels in the low bits of the return action.
    return SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error);
}

}  // namespace

void refuse_renameat2(int error) {
    // Match: fall through to the refusal. No match: skip one statement to the allow.
    install_filter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refusal(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

void refuse_unnamed_files(int error) {
    // O_TMPFILE is O_DIRECTORY and a bit of its own; that bit in the flags
    // of open (argument 1) or openat (argument 2) refuses the call.
    constexpr std::uint32_t unnamed = O_TMPFILE & ~O_DIRECTORY;
    // openat loads argument 2 and jumps 2 ahead to the bit test. Any other call jumps 2 ahead to
    // the open test; open loads argument 1 and falls into the bit test, and any other call jumps 3
    // ahead to the allow.
    install_filter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)),
        BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(1)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refusal(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

void refuse_links_by_proc() {
    // linkat with AT_SYMLINK_FOLLOW in its flags (argument 4).
    install_filter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(4)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_SYMLINK_FOLLOW, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refusal(ENOENT)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

void leave_as_is() {}

void become_unprivileged_user() {
    // Groups and group must be set before setuid, which would otherwise remove the right to change
    // them. geteuid confirms root is gone; failure ends the child with 93.
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedGroup) != 0 ||
        setuid(kUnprivilegedUser) != 0 || geteuid() == 0) {
        _exit(93);
    }
}

void enter_removed_directory() {
    char name[] = "removed_XXXXXX";
    // mkdtemp fills in the X's of name. The rmdir goes through .. because the folder has just
    // become the current directory. Failure ends the child with 91.
    if (mkdtemp(name) == nullptr || chdir(name) != 0 ||
        rmdir(("../" + std::string(name)).c_str()) != 0) {
        _exit(91);
    }
}

std::vector<std::string> files_below(const std::filesystem::path& root) {
    std::vector<std::string> files;
    // This constructor throws std::filesystem::filesystem_error if root cannot be opened.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(std::filesystem::relative(entry.path(), root).string());
        }
    }
    // Sorted so that comparisons do not depend on the directory's listing order.
    std::sort(files.begin(), files.end());
    return files;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace failing_writes
