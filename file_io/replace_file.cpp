#include "file_io/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace file_io {

namespace {

// Side-file names of this process tried before giving up: only leftovers of
// an earlier process with the same id, or a name planted on purpose, take
// one.
constexpr int kSideFileTries = 100;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Creates a side file of its own next to `path`. O_EXCL and O_NOFOLLOW fail
// on anything standing at the name, a link included, so no byte goes into
// a file that someone else holds.
std::error_code open_side_file(const std::string& path, mode_t mode, std::string& side, int& fd) {
    for (int attempt = 0; attempt < kSideFileTries; ++attempt) {
        side = side_file_name(path, attempt);
        fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return {};
        if (errno != EEXIST) return last_error();
    }
    return std::make_error_code(std::errc::file_exists);
}

// Claims the file's space before writing, so that a disk too full for it is
// found at once instead of being filled up to the last block first.
// Filesystems without reservation fall through to the plain write.
std::error_code reserve(int fd, std::size_t size) {
    if (size == 0 || fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return {};
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return {};
    return last_error();
}

std::error_code write_all(int fd, const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

// Writes the content and closes `fd`; with `durable` the content is on the
// disk before the file takes its final name.
std::error_code fill(int fd, const void* data, std::size_t size, bool durable) {
    std::error_code error = reserve(fd, size);
    if (!error) error = write_all(fd, data, size);
    if (!error && durable && ::fsync(fd) != 0) error = last_error();
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
}

// The folder of `path`, ending in '/': "./" for a bare file name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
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
    if (renameat2(AT_FDCWD, side.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    // No rename that refuses to replace here; a hard link never replaces
    // either.
    if (::link(side.c_str(), path.c_str()) != 0) return last_error();
    ::unlink(side.c_str());
    return {};
}

}  // namespace

std::string side_file_name(const std::string& path, int attempt) {
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".part";
}

std::error_code replace_file(const std::string& path, const void* data, std::size_t size) {
    struct stat replaced {};
    const bool keep_mode = ::lstat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    const mode_t mode = keep_mode ? replaced.st_mode & 0777 : 0666;

    std::string side;
    int fd = -1;
    std::error_code error = open_side_file(path, mode, side, fd);
    if (error) return error;
    // Exactly the old bits, whatever the umask took from them.
    if (keep_mode && ::fchmod(fd, mode) != 0) error = last_error();
    if (error) {
        ::close(fd);
    } else {
        error = fill(fd, data, size, true);
    }
    if (!error && std::rename(side.c_str(), path.c_str()) != 0) error = last_error();
    if (error) {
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
    name = next_name();
    std::string side;
    int fd = -1;
    std::error_code error = open_side_file(folder + name, 0666, side, fd);
    if (error) return error;
    error = fill(fd, data, size, false);
    while (!error) {
        error = link_new(side, folder + name);
        if (error.value() != EEXIST) break;
        name = next_name();
        error.clear();
    }
    if (error) ::unlink(side.c_str());
    return error;
}

}  // namespace file_io
