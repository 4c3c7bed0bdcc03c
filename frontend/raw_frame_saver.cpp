#include "frontend/raw_frame_saver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <limits>
#include <system_error>

#include "file_io/replace_file.h"

namespace {

const char* kind_name(int kind) {
    switch (kind) {
        case 1:
            return "raw";
        case 2:
            return "depth";
        case 3:
            return "ir";
        default:
            return "";
    }
}

// The kind's folder under the current directory, made if missing; `folder`
// is empty when the current directory cannot be named (removed, say), which
// fails the save rather than sending frames to a folder under the root.
// The folder is made, and its files written, by their names relative to the
// current directory: the system refuses a whole path longer than 4096 bytes,
// however deep the current directory lies.
std::error_code output_dir(const std::string& kind, std::string& folder) {
    folder.clear();
    // Asked for at its full length: a current directory may lie deeper than
    // any fixed buffer.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return std::error_code(errno, std::generic_category());
    }
    folder = std::string(cwd) + "/" + kind + "/";
    free(cwd);
    if (mkdir(kind.c_str(), 0777) != 0 && errno != EEXIST) {
        return std::error_code(errno, std::generic_category());
    }
    return {};
}

long long calendar_seconds() { return static_cast<long long>(time(nullptr)); }

}  // namespace

std::string make_output_dir(std::string kind) {
    std::string folder;
    output_dir(kind, folder);
    return folder;
}

void save_raw_frame(int device_id, const void* data, int kind, int width, int height) {
    static RawFrameSaver saver(calendar_seconds);
    saver.save(device_id, data, kind, width, height);
}

RawFrameSaver::RawFrameSaver(Clock clock) : clock_(std::move(clock)) {}

bool RawFrameSaver::save(int device_id, const void* data, int kind, int width, int height) {
    if (data == nullptr || width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count > std::numeric_limits<size_t>::max() / 2) return false;

    const long long now = clock_();
    const std::string name = kind_name(kind);
    KindLog& log = logs_[{device_id, kind}];
    const std::string file_name = next_file_name(
        log, std::to_string(static_cast<unsigned>(device_id) + 1u) + "_" + std::to_string(width) +
                 "x" + std::to_string(height) + "-" + name + "_" + std::to_string(now));

    std::string folder;
    std::error_code error = output_dir(name, folder);
    // Without a named current directory the report names the file relative
    // to it, which is where it was meant to go.
    const std::string path = (folder.empty() ? name + "/" : folder) + file_name;
    if (!error) error = file_io::replace_file(name + "/" + file_name, data, 2 * count);

    if (error) {
        ++log.unreported;
        log.failed_file = path;
        log.failed_reason = error.message();
    }
    if (log.unreported > 0 && !(log.reported && log.report_second == now)) report(log, now);
    return !error;
}

std::string RawFrameSaver::next_file_name(KindLog& log, const std::string& second_name) {
    if (second_name != log.second_name) {
        log.second_name = second_name;
        log.files_in_second = 0;
    }
    const int index = log.files_in_second++;
    return second_name + (index == 0 ? "" : "_" + std::to_string(index)) + ".raw";
}

void RawFrameSaver::report(KindLog& log, long long now) {
    std::cerr << "save_raw_frame failed: " << log.failed_file << ": " << log.failed_reason;
    if (log.unreported > 1) {
        std::cerr << " (" << log.unreported << " frames dropped since the last report)";
    }
    std::cerr << std::endl;
    log.reported = true;
    log.report_second = now;
    log.unreported = 0;
}
