// Side files that belong to one write alone, exports that replace the old
// file only whole and with its permission bits, new files that never take
// a name that exists, writers killed between two steps that leave whole
// files or nothing, and exports that succeed though their folder cannot be
// flushed.
#include "file_io/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "file_io/write_steps.h"
#include "tests/support/failing_writes.h"
#include "tests/support/ground_scene.h"

namespace fs = std::filesystem;

namespace {

using file_io::Step;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t permission_bits(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// Hands out "<stem>_0.raw", "<stem>_1.raw", ...
file_io::NameSource numbered(const std::string& stem) {
    return [stem, next = 0]() mutable { return stem + "_" + std::to_string(next++) + ".raw"; };
}

class FileWrites : public testing::Test {
protected:
    ground_scene::ScopedWorkDir work_dir;
};

// The ways a write goes: by an unnamed file, or by a side file where the
// folder has no unnamed files or /proc is missing to name one by. Tests
// that take a way make their writes in a child process that set it up.
struct WritePath {
    const char* label;
    void (*prepare)();
};

const WritePath kUnnamed{"unnamed", failing_writes::leave_as_is};
const WritePath kNoUnnamedFiles{"no_unnamed_files",
                                [] { failing_writes::refuse_unnamed_files(EOPNOTSUPP); }};
const WritePath kNoProc{"no_proc", failing_writes::refuse_links_by_proc};
const auto kWritePaths = testing::Values(kUnnamed, kNoUnnamedFiles, kNoProc);

class WritePaths : public FileWrites, public testing::WithParamInterface<WritePath> {};

class ReplaceFileMode : public FileWrites,
                        public testing::WithParamInterface<std::tuple<WritePath, mode_t>> {};

TEST_P(ReplaceFileMode, TheNewFileKeepsThePermissionBitsOfTheOneItReplaces) {
    const auto& [path, mode] = GetParam();
    write_text("export.txt", "old");
    ASSERT_EQ(chmod("export.txt", mode), 0);
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        path.prepare();
        std::cout << file_io::replace_file("export.txt", "new content", 11).value();
    });
    EXPECT_EQ(child.out, "0");
    EXPECT_EQ(child.err, "");
    EXPECT_EQ(failing_writes::read_bytes("export.txt"), "new content");
    EXPECT_EQ(permission_bits("export.txt"), mode);
    EXPECT_EQ(failing_writes::files_below(work_dir.path()), std::vector<std::string>{"export.txt"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplaceFileMode,
                         testing::Combine(kWritePaths,
                                          testing::Values(0600, 0444, 0640, 0666, 0755)),
                         [](const testing::TestParamInfo<std::tuple<WritePath, mode_t>>& info) {
                             char mode[8];
                             std::snprintf(mode, sizeof(mode), "%04o", std::get<1>(info.param));
                             return std::string(std::get<0>(info.param).label) + "_" + mode;
                         });

TEST_F(FileWrites, ALinkAtTheExportsNameIsReplacedNotWrittenThrough) {
    write_text("elsewhere.txt", "someone else's");
    ASSERT_EQ(symlink("elsewhere.txt", "export.txt"), 0);
    ASSERT_FALSE(file_io::replace_file("export.txt", "mine", 4));
    EXPECT_FALSE(fs::is_symlink("export.txt"));
    EXPECT_EQ(failing_writes::read_bytes("export.txt"), "mine");
    EXPECT_EQ(failing_writes::read_bytes("elsewhere.txt"), "someone else's");
}

// Hard links planted at every side-file name the write could pick first
// lead into a file outside; none of its bytes may change. The side names
// hold the writer's process id, so the writer plants them itself.
class PlantedSideLinks : public FileWrites,
                         public testing::WithParamInterface<std::tuple<bool, WritePath>> {};

TEST_P(PlantedSideLinks, StayUnchangedAndTheWriteStillSucceeds) {
    const auto& [replacing, path] = GetParam();
    ASSERT_TRUE(fs::create_directory("folder"));
    write_text("outside.bin", "outside bytes");
    const std::string target = "folder/frame_0.raw";
    const std::string content(10000, 'f');

    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        path.prepare();
        for (const std::string& link_name : {target + ".part", file_io::side_file_name(target, 0),
                                             file_io::side_file_name(target, 1)}) {
            if (link("outside.bin", link_name.c_str()) != 0) std::cout << "not planted ";
        }
        std::string name;
        const std::error_code error =
            replacing ? file_io::replace_file(target, content.data(), content.size())
                      : file_io::create_file("folder/", numbered("frame"), content.data(),
                                             content.size(), name);
        std::cout << error.value();
    });

    EXPECT_EQ(child.out, "0");
    EXPECT_EQ(failing_writes::read_bytes(target), content);
    EXPECT_EQ(failing_writes::read_bytes("outside.bin"), "outside bytes");
    const std::vector<std::string> files = failing_writes::files_below(work_dir.path());
    EXPECT_EQ(files.size(), 3u + 2u);
    for (const std::string& file : files) {
        if (file == "folder/frame_0.raw") continue;
        EXPECT_TRUE(fs::equivalent(file, "outside.bin")) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedSideLinks, testing::Combine(testing::Bool(), kWritePaths),
                         [](const testing::TestParamInfo<std::tuple<bool, WritePath>>& info) {
                             return std::string(std::get<0>(info.param) ? "replace_file"
                                                                        : "create_file") +
                                    "_" + std::get<1>(info.param).label;
                         });

TEST_P(WritePaths, TwoReplacementsAtOnceLeaveOneWholeFileAndReadersNeverSeeLess) {
    const std::string name = "dists12.txt";
    const std::string earlier(300000, 'o');
    const std::string first(200000, 'a');
    const std::string second(250000, 'b');
    write_text(name, earlier);

    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        GetParam().prepare();
        std::atomic<int> writers_left{2};
        std::atomic<int> failures{0};
        const auto writer = [&](const std::string& content) {
            for (int i = 0; i < 40; ++i) {
                if (file_io::replace_file(name, content.data(), content.size())) ++failures;
            }
            --writers_left;
        };
        std::thread a(writer, std::cref(first));
        std::thread b(writer, std::cref(second));
        int reads = 0;
        int torn = 0;
        while (writers_left > 0 || reads == 0) {
            const std::string seen = failing_writes::read_bytes(name);
            torn += seen != earlier && seen != first && seen != second;
            ++reads;
        }
        a.join();
        b.join();
        std::cout << failures << " failed, " << torn << " torn";
    });

    EXPECT_EQ(child.out, "0 failed, 0 torn");
    const std::string last = failing_writes::read_bytes(name);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(failing_writes::files_below(work_dir.path()), std::vector<std::string>{name});
}

// Two writers, each with its own numbering, create frames in one folder at
// once: every frame is kept, whole, under a name of its own.
TEST_P(WritePaths, TwoCreatorsAtOnceKeepEveryFrame) {
    constexpr int kFrames = 100;
    const auto frame = [](char writer, int i) {
        return std::string(3000, writer) + std::to_string(i);
    };
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        GetParam().prepare();
        const auto creator = [&](char writer) {
            const file_io::NameSource next_name = numbered("frame");
            for (int i = 0; i < kFrames; ++i) {
                const std::string content = frame(writer, i);
                std::string name;
                if (file_io::create_file("./", next_name, content.data(), content.size(), name))
                    std::cout << "failed ";
            }
        };
        std::thread a(creator, 'a');
        std::thread b(creator, 'b');
        a.join();
        b.join();
    });

    EXPECT_EQ(child.out, "");
    std::vector<std::string> expected;
    for (const char writer : {'a', 'b'}) {
        for (int i = 0; i < kFrames; ++i) expected.push_back(frame(writer, i));
    }
    std::vector<std::string> contents;
    for (const std::string& file : failing_writes::files_below(work_dir.path())) {
        EXPECT_EQ(file.rfind("frame_", 0), 0u) << file;
        contents.push_back(failing_writes::read_bytes(file));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, expected);
}

// A write past the file-size limit fails with EFBIG and leaves nothing of
// itself; an earlier export stays as it was.
TEST_P(WritePaths, AWritePastTheFileSizeLimitFailsAndLeavesNoSideFile) {
    write_text("export.txt", "earlier");
    const std::string content(10000, 'x');
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        GetParam().prepare();
        failing_writes::limit_file_size_to_4_kib();
        std::string name;
        std::cout << file_io::replace_file("export.txt", content.data(), content.size()).value()
                  << " "
                  << file_io::create_file("./", numbered("frame"), content.data(), content.size(),
                                          name)
                         .value();
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, std::to_string(EFBIG) + " " + std::to_string(EFBIG));
    EXPECT_EQ(failing_writes::files_below(work_dir.path()), std::vector<std::string>{"export.txt"});
    EXPECT_EQ(failing_writes::read_bytes("export.txt"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Paths, WritePaths, kWritePaths, failing_writes::CaseLabel());

// Names taken already, one of them read-only, are skipped; the new file takes
// the first free one. On the side-file way without renameat2 (ENOSYS,
// EINVAL) a hard link does the same.
class CreateFile : public FileWrites, public testing::WithParamInterface<WritePath> {};

TEST_P(CreateFile, TakesTheFirstFreeNameAndLeavesTakenOnesAlone) {
    write_text("frame_0.raw", "zero");
    write_text("frame_1.raw", "one");
    ASSERT_EQ(chmod("frame_1.raw", 0444), 0);
    write_text("frame_3.raw", "three");

    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        GetParam().prepare();
        const file_io::NameSource next_name = numbered("frame");
        for (const char* content : {"new a", "new b"}) {
            std::string name;
            const std::error_code error = file_io::create_file("./", next_name, content, 5, name);
            std::cout << name << ":" << error.value() << " ";
        }
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "frame_2.raw:0 frame_4.raw:0 ");
    const struct {
        const char* name;
        const char* content;
    } expected[] = {{"frame_0.raw", "zero"},
                    {"frame_1.raw", "one"},
                    {"frame_2.raw", "new a"},
                    {"frame_3.raw", "three"},
                    {"frame_4.raw", "new b"}};
    for (const auto& file : expected) {
        EXPECT_EQ(failing_writes::read_bytes(file.name), file.content) << file.name;
    }
    EXPECT_EQ(permission_bits("frame_1.raw"), 0444u);
    EXPECT_EQ(failing_writes::files_below(work_dir.path()).size(), std::size(expected));
}

void side_file_without_renameat2() {
    failing_writes::refuse_unnamed_files(EOPNOTSUPP);
    failing_writes::refuse_renameat2(ENOSYS);
}

void side_file_where_renameat2_is_unsupported() {
    failing_writes::refuse_unnamed_files(EOPNOTSUPP);
    failing_writes::refuse_renameat2(EINVAL);
}

void no_proc_without_renameat2() {
    failing_writes::refuse_links_by_proc();
    failing_writes::refuse_renameat2(ENOSYS);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateFile,
    testing::Values(kUnnamed, kNoUnnamedFiles, kNoProc,
                    WritePath{"side_file_no_renameat2", side_file_without_renameat2},
                    WritePath{"side_file_renameat2_unsupported_here",
                              side_file_where_renameat2_is_unsupported},
                    WritePath{"no_proc_no_renameat2", no_proc_without_renameat2}),
    failing_writes::CaseLabel());

const char* step_name(Step step) {
    switch (step) {
        case Step::open:
            return "open";
        case Step::reserve:
            return "reserve";
        case Step::write:
            return "write";
        case Step::fsync:
            return "fsync";
        case Step::close:
            return "close";
        case Step::link:
            return "link";
        case Step::rename:
            return "rename";
    }
    return "?";
}

void print_step(Step step) { std::cout << step_name(step) << " "; }

// The steps each way takes, one write call each: unnamed where the folder
// has such files and /proc names them, else a side file, after a refused
// open or after a link that found no /proc.
struct StepsCase {
    const char* label;
    void (*prepare)();
    bool replacing;  // replace_file, or create_file
    const char* steps;
};

class WriteSteps : public FileWrites, public testing::WithParamInterface<StepsCase> {};

TEST_P(WriteSteps, FollowTheWayTheFolderAllows) {
    const StepsCase& c = GetParam();
    write_text("export.txt", "old");
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        c.prepare();
        file_io::set_step_hook(print_step);
        std::string name;
        const std::error_code error =
            c.replacing ? file_io::replace_file("export.txt", "new", 3)
                        : file_io::create_file("./", numbered("frame"), "new", 3, name);
        file_io::set_step_hook(nullptr);
        std::cout << "| " << error.value();
    });
    EXPECT_EQ(child.out, std::string(c.steps) + "| 0");
    EXPECT_EQ(failing_writes::read_bytes(c.replacing ? "export.txt" : "frame_0.raw"), "new");
    EXPECT_EQ(failing_writes::files_below(work_dir.path()).size(), c.replacing ? 1u : 2u);
}

constexpr char kCreateUnnamed[] = "open reserve write link close ";
constexpr char kCreateSide[] = "open open reserve write close link ";
constexpr char kCreateNoProc[] = "open reserve write link close open reserve write close link ";
constexpr char kReplaceUnnamed[] = "open reserve write fsync link close rename ";
constexpr char kReplaceSide[] = "open open reserve write fsync close rename ";
constexpr char kReplaceNoProc[] =
    "open reserve write fsync link close open reserve write fsync close rename ";

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSteps,
    testing::Values(
        StepsCase{"create_unnamed", failing_writes::leave_as_is, false, kCreateUnnamed},
        StepsCase{"create_eopnotsupp", [] { failing_writes::refuse_unnamed_files(EOPNOTSUPP); },
                  false, kCreateSide},
        StepsCase{"create_eisdir", [] { failing_writes::refuse_unnamed_files(EISDIR); }, false,
                  kCreateSide},
        StepsCase{"create_einval", [] { failing_writes::refuse_unnamed_files(EINVAL); }, false,
                  kCreateSide},
        StepsCase{"create_no_proc", failing_writes::refuse_links_by_proc, false, kCreateNoProc},
        StepsCase{"replace_unnamed", failing_writes::leave_as_is, true, kReplaceUnnamed},
        StepsCase{"replace_eopnotsupp", [] { failing_writes::refuse_unnamed_files(EOPNOTSUPP); },
                  true, kReplaceSide},
        StepsCase{"replace_eisdir", [] { failing_writes::refuse_unnamed_files(EISDIR); }, true,
                  kReplaceSide},
        StepsCase{"replace_einval", [] { failing_writes::refuse_unnamed_files(EINVAL); }, true,
                  kReplaceSide},
        StepsCase{"replace_no_proc", failing_writes::refuse_links_by_proc, true, kReplaceNoProc}),
    failing_writes::CaseLabel());

// The step after which a writer stops, and how many of that kind pass first.
Step stop_step = Step::open;
int stops_left = 0;

void stop_at_chosen_step(Step step) {
    if (step == stop_step && --stops_left == 0) raise(SIGSTOP);
}

// Runs `write` in a child that stops itself after the `nth` step of kind
// `step`, and kills it there with SIGKILL. False when the child did not stop
// there (it ended first, say).
bool kill_writer_after(Step step, int nth, const std::function<void()>& write) {
    stop_step = step;
    stops_left = nth;
    std::fflush(nullptr);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        file_io::set_step_hook(stop_at_chosen_step);
        write();
        _exit(0);
    }
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
    kill(pid, SIGKILL);
    return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A frame writer killed after any of its steps leaves the whole frame under
// its name or nothing: no side file, no part of a frame. frame_0.raw is
// taken, so the first link fails and the second takes frame_1.raw.
struct KilledFrameCase {
    const char* label;
    Step step;
    int nth;
    bool frame_stands;  // frame_1.raw, whole
};

class KilledFrameWriter : public FileWrites, public testing::WithParamInterface<KilledFrameCase> {};

TEST_P(KilledFrameWriter, LeavesTheWholeFrameOrNothing) {
    const KilledFrameCase& c = GetParam();
    ASSERT_TRUE(fs::create_directory("depth"));
    write_text("depth/frame_0.raw", "an earlier frame");
    std::string frame(640 * 480 * 2, '\0');
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i * 7);

    ASSERT_TRUE(kill_writer_after(c.step, c.nth, [&] {
        std::string name;
        file_io::create_file("depth/", numbered("frame"), frame.data(), frame.size(), name);
    }));

    std::vector<std::string> expected = {"depth/frame_0.raw"};
    if (c.frame_stands) expected.push_back("depth/frame_1.raw");
    EXPECT_EQ(failing_writes::files_below(work_dir.path()), expected);
    EXPECT_EQ(failing_writes::read_bytes("depth/frame_0.raw"), "an earlier frame");
    if (c.frame_stands) {
        EXPECT_TRUE(failing_writes::read_bytes("depth/frame_1.raw") == frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledFrameWriter,
                         testing::Values(KilledFrameCase{"open", Step::open, 1, false},
                                         KilledFrameCase{"reserve", Step::reserve, 1, false},
                                         KilledFrameCase{"write", Step::write, 1, false},
                                         KilledFrameCase{"link_to_a_taken_name", Step::link, 1,
                                                         false},
                                         KilledFrameCase{"link", Step::link, 2, true},
                                         KilledFrameCase{"close", Step::close, 1, true}),
                         failing_writes::CaseLabel());

// An export killed after any of its steps leaves the old or the new file
// whole. Only between naming the written file privately and the rename does
// its side file stay: no link can replace the old file.
struct KilledExportCase {
    const char* label;
    Step step;
    bool replaced;         // the new content stands
    bool side_file_stays;  // a whole copy of it under a side name
};

class KilledExportWriter : public FileWrites,
                           public testing::WithParamInterface<KilledExportCase> {};

TEST_P(KilledExportWriter, LeavesTheOldOrTheNewFileWhole) {
    const KilledExportCase& c = GetParam();
    const std::string old_content(300000, 'o');
    const std::string new_content(200000, 'n');
    write_text("export.txt", old_content);

    ASSERT_TRUE(kill_writer_after(c.step, 1, [&] {
        file_io::replace_file("export.txt", new_content.data(), new_content.size());
    }));

    EXPECT_TRUE(failing_writes::read_bytes("export.txt") ==
                (c.replaced ? new_content : old_content));
    const std::vector<std::string> files = failing_writes::files_below(work_dir.path());
    ASSERT_EQ(files.size(), c.side_file_stays ? 2u : 1u);
    EXPECT_EQ(files[0], "export.txt");
    if (c.side_file_stays) {
        EXPECT_NE(files[1].find(".part"), std::string::npos) << files[1];
        EXPECT_TRUE(failing_writes::read_bytes(files[1]) == new_content);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledExportWriter,
                         testing::Values(KilledExportCase{"open", Step::open, false, false},
                                         KilledExportCase{"reserve", Step::reserve, false, false},
                                         KilledExportCase{"write", Step::write, false, false},
                                         KilledExportCase{"fsync", Step::fsync, false, false},
                                         KilledExportCase{"link", Step::link, false, true},
                                         KilledExportCase{"close", Step::close, false, true},
                                         KilledExportCase{"rename", Step::rename, true, false}),
                         failing_writes::CaseLabel());

// An export into a folder its user may write and enter but not read: the
// rename succeeds, the folder cannot be opened to flush it. The export has
// succeeded, and one warning line names the folder and the reason.
struct UnflushedCase {
    const char* label;
    const char* path;    // the export, from the current directory
    bool enter_folder;   // the writer works inside the folder
    const char* folder;  // as the warning names it
};

class UnflushedFolder : public FileWrites, public testing::WithParamInterface<UnflushedCase> {};

TEST_P(UnflushedFolder, CostsOneWarningAndTheExportSucceeds) {
    const UnflushedCase& c = GetParam();
    ASSERT_EQ(chmod(work_dir.path().c_str(), 0711), 0);
    ASSERT_EQ(mkdir("exports", 0700), 0);
    write_text("exports/export.txt", "old");
    ASSERT_EQ(
        chown("exports", failing_writes::kUnprivilegedUser, failing_writes::kUnprivilegedGroup), 0);
    ASSERT_EQ(chmod("exports", 0333), 0);

    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
        failing_writes::become_unprivileged_user();
        if (c.enter_folder && chdir("exports") != 0) _exit(94);
        std::cout << file_io::replace_file(c.path, "new content", 11).value();
    });

    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "0");
    EXPECT_EQ(child.err,
              "warning: " + std::string(c.folder) + ": not flushed to disk: Permission denied\n");
    EXPECT_EQ(failing_writes::read_bytes("exports/export.txt"), "new content");
    EXPECT_EQ(failing_writes::files_below(work_dir.path()),
              std::vector<std::string>{"exports/export.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnflushedFolder,
                         testing::Values(UnflushedCase{"folder_in_the_path", "exports/export.txt",
                                                       false, "exports/"},
                                         UnflushedCase{"current_folder", "export.txt", true, "./"}),
                         failing_writes::CaseLabel());

}  // namespace
