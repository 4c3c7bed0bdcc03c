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

// The kind's folder as the folder and file calls name it: relative to the
// current directory, since the system refuses a whole path longer than 4096
// bytes, however deep the current directory lies. "./" keeps a kind without
// a name in the current directory rather than the root.
std::string relative_dir(const std::string& kind) { return "./" + kind + "/"; }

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

// Why the current directory has no full name, in plain words, from getcwd's
// `error`. A folder outside the process's root folder gives ENOENT too, but
// unlike a removed one it still has links.
std::string why_no_full_name(int error) {
    struct stat current {};
    switch (error) {
        case ENOENT:
            return stat(".", &current) == 0 && current.st_nlink > 0
                       ? "the working folder lies outside the program's root folder"
                       : "the working folder was removed";
        case EACCES:
            return "a parent folder cannot be read";
        case ENAMETOOLONG:
            return "the path is too long";
        default:
            return std::generic_category().message(error);
    }
}

// Makes the kind's folder under the current directory if missing, by its
// relative name: saving needs no full name, which getcwd cannot give below a
// parent the user may not read, outside the root folder or in a removed
// folder.
std::error_code make_kind_dir(const std::string& kind) {
    if (mkdir(relative_dir(kind).c_str(), 0777) != 0 && errno != EEXIST) {
        return std::error_code(errno, std::generic_category());
    }
    return {};
}

// The kind's folder as reports name it: its full name, or "./<kind>/" with
// `unknown` saying why the full name is missing.
std::string kind_dir_name(const std::string& kind, std::string& unknown) {
    // Asked for at its full length: a current directory may lie deeper than
    // any fixed buffer.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        unknown = why_no_full_name(errno);
        return relative_dir(kind);
    }
    unknown.clear();
    const std::string folder = std::string(cwd) + "/" + kind + "/";
    free(cwd);
    return folder;
}

long long calendar_seconds() { return static_cast<long long>(time(nullptr)); }

}  // namespace

std::string make_output_dir(std::string kind) {
    make_kind_dir(kind);
    std::string unknown;
    return kind_dir_name(kind, unknown);
}

namespace {

RawFrameSaver& program_saver() {
    static RawFrameSaver saver(calendar_seconds);
    return saver;
}

}  // namespace

void save_raw_frame(int device_id, const void* data, int kind, int width, int height) {
    program_saver().save(device_id, data, kind, width, height);
}

void report_dropped_raw_frames(std::optional<int> device_id) {
    program_saver().report_dropped(device_id);
}

RawFrameSaver::RawFrameSaver(Clock clock) : clock_(std::move(clock)) {}

bool RawFrameSaver::save(int device_id, const void* data, int kind, int width, int height) {
    if (data == nullptr || width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count > std::numeric_limits<size_t>::max() / 2) return false;

    const long long now = clock_();
    const std::string name = kind_name(kind);
    KindLog& log = logs_[{device_id, kind}];
    const std::string second_name = std::to_string(static_cast<unsigned>(device_id) + 1u) + "_" +
                                    std::to_string(width) + "x" + std::to_string(height) + "-" +
                                    name + "_" + std::to_string(now);

    std::error_code error = make_kind_dir(name);
    const auto next_name = [&] { return next_file_name(log, second_name); };
    std::string file_name;
    if (error) {
        file_name = next_name();
    } else {
        error = file_io::create_file(relative_dir(name), next_name, data, 2 * count, file_name);
    }

    if (error) {
        // Only a report needs the folder's full name. Without one the report
        // names the file relative to the current directory, which is where
        // it was meant to go, and says why.
        std::string unknown;
        const std::string folder = kind_dir_name(name, unknown);
        ++log.unreported;
        log.failed_file = unknown.empty()
                              ? folder + file_name
                              : name + "/" + file_name + " (full name unknown: " + unknown + ")";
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

void RawFrameSaver::report_dropped(std::optional<int> device_id) {
    const long long now = clock_();
    for (auto& [key, log] : logs_) {
        if (log.unreported > 0 && (!device_id || key.first == *device_id)) report(log, now);
    }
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
