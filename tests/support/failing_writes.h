// Ways to make file writes fail even for root, for whom permission bits mean
// nothing: each runs inside a child process, so the test process itself keeps
// its limits, signals and current directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace failing_writes {

struct ChildResult {
    int exit_code = -1;  // -1 when the child did not exit normally
    std::string out;     // what it wrote to standard output
    std::string err;     // what it wrote to standard error
};

// Runs `step` in a forked child with standard output and error captured,
// waits for it and returns what it printed. The child exits with 0 after
// `step`.
ChildResult run_in_child(const std::function<void()>& step);

// In a child: lowers the file size limit to `bytes` and ignores SIGXFSZ, so
// that a write past the limit fails with EFBIG ("File too large").
void limit_file_size(rlim_t bytes);

// In a child: the 4 KiB limit that the failure tables use.
void limit_file_size_to_4_kib();

// In a child: the kernel refuses renameat2 from now on with `error`, as
// kernels and filesystems without it do (ENOSYS, EINVAL), so that the way
// around it runs.
void refuse_renameat2(int error);

// In a child: the kernel refuses unnamed files (open with O_TMPFILE) from
// now on with `error`, as filesystems and kernels without them do
// (EOPNOTSUPP; EISDIR, EINVAL), so that the side file serves instead.
void refuse_unnamed_files(int error);

// In a child: linkat that follows a link (AT_SYMLINK_FOLLOW) fails with
// ENOENT from now on, as naming a file by /proc/self/fd does where /proc is
// missing.
void refuse_links_by_proc();

// In a child: nothing, for the table cases whose failure is set up beforehand.
void leave_as_is();

// The user the children below become: permission bits bind it, as they
// bind every user but root.
constexpr uid_t kUnprivilegedUser = 65534;   // nobody
constexpr gid_t kUnprivilegedGroup = 65534;  // nogroup

// In a child: drops root for kUnprivilegedUser and its group alone, so that
// folder modes such as 0311 or 0333 take effect. The folders it must reach
// have to let that user in.
void become_unprivileged_user();

// In a child: makes a fresh folder inside the current one, enters it and
// removes it, leaving a current directory that no longer exists.
void enter_removed_directory();

// Every regular file below `root`, as paths relative to it, sorted.
std::vector<std::string> files_below(const std::filesystem::path& root);

// The whole content of a file ("" when it cannot be read).
std::string read_bytes(const std::filesystem::path& path);

// Names each case of a failure table after its `label`.
struct CaseLabel {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.label;
    }
};

}  // namespace failing_writes
