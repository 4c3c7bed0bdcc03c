#include "file_io/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>

#include "file_io/write_steps.h"

namespace file_io {

namespace {

StepHook step_hook = nullptr;

// Marks a step taken, for a test's hook; errno stays what the step's call
// left.
void after(Step step) {
    if (step_hook == nullptr) return;
    const int saved = errno;
    step_hook(step);
    errno = saved;
}

// Side-file names of this process tried before giving up: only leftovers of
// an earlier process with the same id, or a name planted on purpose, take
// one.
constexpr int kSideFileTries = 100;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// The folder of `path`, ending in '/': "./" for a bare file name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Tries `claim` (true on success, errno set on failure) on the side names of
// `path` in turn, until one succeeds; a name that exists costs one more try.
template <class Claim>
std::error_code claim_side_name(const std::string& path, std::string& side, const Claim& claim) {
    for (int attempt = 0; attempt < kSideFileTries; ++attempt) {
        side = side_file_name(path, attempt);
        if (claim(side)) return {};
        if (errno != EEXIST) return last_error();
    }
    return std::make_error_code(std::errc::file_exists);
}

// Opens an unnamed file in `folder`: it takes a name only from
// link_unnamed, and without one it vanishes with its descriptor, so a
// writer killed at any moment leaves nothing of it.
std::error_code open_unnamed(const std::string& folder, mode_t mode, int& fd) {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const std::error_code error = fd < 0 ? last_error() : std::error_code();
    after(Step::open);
    return error;
}

// How a filesystem without unnamed files refuses one (EOPNOTSUPP), and a
// kernel without them (EISDIR, EINVAL): the side file serves there.
bool no_unnamed_files(const std::error_code& error) {
    return error.value() == EOPNOTSUPP || error.value() == EISDIR || error.value() == EINVAL;
}

// Gives the unnamed file `fd` the name `path` through its entry in /proc.
// A link never replaces: EEXIST when anything has the name, a link
// included. ENOENT when /proc is missing (or the folder has gone since).
bool link_unnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const bool linked =
        ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    after(Step::link);
    return linked;
}

// Creates a side file of its own next to `path`. O_EXCL and O_NOFOLLOW fail
// on anything standing at the name, a link included, so no byte goes into
// a file that someone else holds.
std::error_code open_side_file(const std::string& path, mode_t mode, std::string& side, int& fd) {
    return claim_side_name(path, side, [&](const std::string& name) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        after(Step::open);
        return fd >= 0;
    });
}

// Claims the file's space before writing, so that a disk too full for it is
// found at once instead of being filled up to the last block first.
// Filesystems without reservation fall through to the plain write.
std::error_code reserve(int fd, std::size_t size) {
    if (size == 0) return {};
    const bool reserved = fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0;
    after(Step::reserve);
    if (reserved || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return {};
    return last_error();
}

std::error_code write_all(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        after(Step::write);
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

// Writes the content; with `durable` it is on the disk before the file
// takes its final name.
std::error_code fill(int fd, const void* data, std::size_t size, bool durable) {
    std::error_code error = reserve(fd, size);
    if (!error) error = write_all(fd, data, size);
    if (!error && durable) {
        if (::fsync(fd) != 0) error = last_error();
        after(Step::fsync);
    }
    return error;
}

// Closes `fd`; its failure counts unless `error` holds an earlier one.
std::error_code close_after(int fd, std::error_code error) {
    if (::close(fd) != 0 && !error) error = last_error();
    after(Step::close);
    return error;
}

// Flushes `folder`, so that a rename into it survives a power cut.
// Filesystems that cannot flush a folder say EINVAL; nothing more can be
// done there.
std::error_code sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    std::error_code error;
    if (::fsync(fd) != 0 && errno != EINVAL) error = last_error();
    ::close(fd);
    return error;
}

// Gives the finished side file the name `path` unless something has it:
// EEXIST then, and `side` stays as it was.
std::error_code link_new(const std::string& side, const std::string& path) {
    const bool renamed =
        renameat2(AT_FDCWD, side.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
    after(Step::link);
    if (renamed) return {};
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    // No rename that refuses to replace here; a hard link never replaces
    // either.
    const bool linked = ::link(side.c_str(), path.c_str()) == 0;
    after(Step::link);
    if (!linked) return last_error();
    ::unlink(side.c_str());
    return {};
}

// The unnamed way: `fill_file` (the descriptor) writes into an unnamed file
// in `folder`, and `give_name` (the descriptor, the path it takes) names it
// once complete. A named file whose close then fails is removed again. No
// value when the side file must serve instead: the folder has no unnamed
// files, or no /proc names one (nothing but the link fails with ENOENT
// then; had the folder gone, the side file would say so). Nothing is left
// on disk then.
template <class Fill, class GiveName>
std::optional<std::error_code> write_unnamed(const std::string& folder, mode_t mode,
                                             const Fill& fill_file, const GiveName& give_name) {
    int fd = -1;
    std::error_code error = open_unnamed(folder, mode, fd);
    if (error) {
        if (no_unnamed_files(error)) return std::nullopt;
        return error;
    }
    error = fill_file(fd);
    std::string named;
    if (!error) error = give_name(fd, named);
    error = close_after(fd, error);
    if (!named.empty() && error) ::unlink(named.c_str());
    if (named.empty() && error.value() == ENOENT) return std::nullopt;
    return error;
}

// The side-file way: `fill_file` writes into a new side file of `path`,
// which `side` names; a failed write removes it again.
template <class Fill>
std::error_code write_side(const std::string& path, mode_t mode, const Fill& fill_file,
                           std::string& side) {
    int fd = -1;
    std::error_code error = open_side_file(path, mode, side, fd);
    if (error) return error;
    error = close_after(fd, fill_file(fd));
    if (error) ::unlink(side.c_str());
    return error;
}

// Writes an export's content, on the disk, into a file of this process's own
// in the folder of `path`, which `side` then names: written unnamed and
// linked to its side name once complete where the folder allows that, else
// written under its side name.
std::error_code write_side_file(const std::string& path, mode_t mode, bool keep_mode,
                                const void* data, std::size_t size, std::string& side) {
    // Exactly the old bits, whatever the umask took from them.
    const auto fill_export = [&](int fd) {
        if (keep_mode && ::fchmod(fd, mode) != 0) return last_error();
        return fill(fd, data, size, true);
    };
    const auto link_to_side_name = [&](int fd, std::string& named) {
        const std::error_code error = claim_side_name(
            path, side, [fd](const std::string& name) { return link_unnamed(fd, name); });
        if (!error) named = side;
        return error;
    };
    if (const auto unnamed = write_unnamed(folder_of(path), mode, fill_export, link_to_side_name))
        return *unnamed;
    return write_side(path, mode, fill_export, side);
}

}  // namespace

void set_step_hook(StepHook hook) { step_hook = hook; }

std::string side_file_name(const std::string& path, int attempt) {
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".part";
}

std::error_code replace_file(const std::string& path, const void* data, std::size_t size) {
    struct stat replaced {};
    const bool keep_mode = ::lstat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    const mode_t mode = keep_mode ? replaced.st_mode & 0777 : 0666;

    std::string side;
    std::error_code error = write_side_file(path, mode, keep_mode, data, size, side);
    if (error) return error;
    const bool renamed = std::rename(side.c_str(), path.c_str()) == 0;
    if (!renamed) error = last_error();
    after(Step::rename);
    if (!renamed) {
        ::unlink(side.c_str());
        return error;
    }
    // The new file stands complete: a folder that cannot be flushed costs a
    // warning, not the export.
    const std::string folder = folder_of(path);
    const std::error_code unflushed = sync_folder(folder);
    if (unflushed) {
        std::cerr << "warning: " << folder << ": not flushed to disk: " << unflushed.message()
                  << std::endl;
    }
    return {};
}

std::error_code create_file(const std::string& folder, const NameSource& next_name,
                            const void* data, std::size_t size, std::string& name) {
    const auto fill_frame = [&](int fd) { return fill(fd, data, size, false); };
    name = next_name();
    // A taken name costs one more name, on either way.
    const auto link_to_free_name = [&](int fd, std::string& named) {
        while (!link_unnamed(fd, folder + name)) {
            if (errno != EEXIST) return last_error();
            name = next_name();
        }
        named = folder + name;
        return std::error_code();
    };
    if (const auto unnamed = write_unnamed(folder, 0666, fill_frame, link_to_free_name))
        return *unnamed;

    std::string side;
    std::error_code error = write_side(folder + name, 0666, fill_frame, side);
    if (error) return error;
    while ((error = link_new(side, folder + name)).value() == EEXIST) name = next_name();
    if (error) ::unlink(side.c_str());
    return error;
}

}  // namespace file_io
