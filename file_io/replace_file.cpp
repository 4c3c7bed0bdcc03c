#include "file_io/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace file_io {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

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

}  // namespace

std::error_code replace_file(const std::string& path, const void* data, std::size_t size) {
    const std::string side = path + ".part";
    const int fd =
        ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return last_error();

    std::error_code error = reserve(fd, size);
    if (!error) error = write_all(fd, data, size);
    if (::close(fd) != 0 && !error) error = last_error();
    if (!error && std::rename(side.c_str(), path.c_str()) != 0) error = last_error();
    if (error) ::unlink(side.c_str());
    return error;
}

}  // namespace file_io
