// Side files that belong to one write alone, exports that replace the old
// file only whole and with its permission bits, new files that never take
// a name that exists, and exports that succeed though their folder cannot
// be flushed.
#include "file_io/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/failing_writes.h"
#include "tests/support/ground_scene.h"

namespace fs = std::filesystem;

namespace {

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

class ReplaceFileMode : public FileWrites, public testing::WithParamInterface<mode_t> {};

TEST_P(ReplaceFileMode, TheNewFileKeepsThePermissionBitsOfTheOneItReplaces) {
    write_text("export.txt", "old");
    ASSERT_EQ(chmod("export.txt", GetParam()), 0);
    ASSERT_FALSE(file_io::replace_file("export.txt", "new content", 11));
    EXPECT_EQ(failing_writes::read_bytes("export.txt"), "new content");
    EXPECT_EQ(permission_bits("export.txt"), GetParam());
    EXPECT_EQ(failing_writes::files_below(work_dir.path()), std::vector<std::string>{"export.txt"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplaceFileMode, testing::Values(0600, 0444, 0640, 0666, 0755));

TEST_F(FileWrites, ALinkAtTheExportsNameIsReplacedNotWrittenThrough) {
    write_text("elsewhere.txt", "someone else's");
    ASSERT_EQ(symlink("elsewhere.txt", "export.txt"), 0);
    ASSERT_FALSE(file_io::replace_file("export.txt", "mine", 4));
    EXPECT_FALSE(fs::is_symlink("export.txt"));
    EXPECT_EQ(failing_writes::read_bytes("export.txt"), "mine");
    EXPECT_EQ(failing_writes::read_bytes("elsewhere.txt"), "someone else's");
}

// Hard links planted at every side-file name the write could pick first
// lead into a file outside; none of its bytes may change.
struct PlantedLinkCase {
    const char* label;
    bool replacing;  // replace_file, or create_file
};

class PlantedSideLinks : public FileWrites, public testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedSideLinks, StayUnchangedAndTheWriteStillSucceeds) {
    ASSERT_TRUE(fs::create_directory("folder"));
    write_text("outside.bin", "outside bytes");
    const std::string target = "folder/frame_0.raw";
    const std::vector<std::string> planted = {target + ".part", file_io::side_file_name(target, 0),
                                              file_io::side_file_name(target, 1)};
    for (const std::string& link_name : planted) {
        ASSERT_EQ(link("outside.bin", link_name.c_str()), 0) << link_name;
    }

    const std::string content(10000, 'f');
    std::string name;
    const std::error_code error =
        GetParam().replacing ? file_io::replace_file(target, content.data(), content.size())
                             : file_io::create_file("folder/", numbered("frame"), content.data(),
                                                    content.size(), name);

    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(failing_writes::read_bytes(target), content);
    EXPECT_EQ(failing_writes::read_bytes("outside.bin"), "outside bytes");
    for (const std::string& link_name : planted) {
        EXPECT_TRUE(fs::equivalent(link_name, "outside.bin")) << link_name;
    }
    EXPECT_EQ(failing_writes::files_below(work_dir.path()).size(), planted.size() + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedSideLinks,
                         testing::Values(PlantedLinkCase{"replace_file", true},
                                         PlantedLinkCase{"create_file", false}),
                         failing_writes::CaseLabel());

TEST_F(FileWrites, TwoReplacementsAtOnceLeaveOneWholeFileAndReadersNeverSeeLess) {
    const std::string name = "dists12.txt";
    const std::string earlier(300000, 'o');
    const std::string first(200000, 'a');
    const std::string second(250000, 'b');
    write_text(name, earlier);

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

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::string last = failing_writes::read_bytes(name);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(failing_writes::files_below(work_dir.path()), std::vector<std::string>{name});
}

// Names taken already, one of them read-only, are skipped; the new file takes
// the first free one. Without renameat2 (ENOSYS, EINVAL) a hard link does the
// same.
struct NewFileCase {
    const char* label;
    int renameat2_error;  // 0: renameat2 works
};

class CreateFile : public FileWrites, public testing::WithParamInterface<NewFileCase> {};

TEST_P(CreateFile, TakesTheFirstFreeNameAndLeavesTakenOnesAlone) {
    write_text("frame_0.raw", "zero");
    write_text("frame_1.raw", "one");
    ASSERT_EQ(chmod("frame_1.raw", 0444), 0);
    write_text("frame_3.raw", "three");

    const int refused = GetParam().renameat2_error;
    const failing_writes::ChildResult child = failing_writes::run_in_child([refused] {
        if (refused != 0) failing_writes::refuse_renameat2(refused);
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

INSTANTIATE_TEST_SUITE_P(Cases, CreateFile,
                         testing::Values(NewFileCase{"renameat2", 0},
                                         NewFileCase{"no_renameat2", ENOSYS},
                                         NewFileCase{"renameat2_unsupported_here", EINVAL}),
                         failing_writes::CaseLabel());

// A write past the file-size limit fails with EFBIG and leaves nothing of
// itself; an earlier export stays as it was.
TEST_F(FileWrites, AWritePastTheFileSizeLimitFailsAndLeavesNoSideFile) {
    write_text("export.txt", "earlier");
    const std::string content(10000, 'x');
    const failing_writes::ChildResult child = failing_writes::run_in_child([&] {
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
