#include "frontend/raw_frame_saver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>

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

std::string current_directory() {
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) return std::string();
    return std::string(buffer);
}

// Writes the whole buffer into a fresh file at `path`; false on any short
// write, failed flush or failed close.
bool write_file(const std::string& path, const void* data, size_t count) {
    FILE* file = std::fopen(path.c_str(), "wb+");
    if (file == nullptr) return false;
    bool complete = std::fwrite(data, 2, count, file) == count;
    complete = std::fflush(file) == 0 && complete;
    complete = std::fclose(file) == 0 && complete;
    return complete;
}

}  // namespace

std::string make_output_dir(std::string kind) {
    std::string path = current_directory() + "/" + kind + "/";
    mkdir(path.c_str(), 0777);
    return path;
}

void save_raw_frame(int device_id, const void* data, int kind, int width, int height) {
    if (data == nullptr || width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count > std::numeric_limits<size_t>::max() / 2) return;

    const std::string name = kind_name(kind);
    const std::string folder = make_output_dir(name);
    const std::string file_name = std::to_string(static_cast<unsigned>(device_id) + 1u) + "_" +
                                  std::to_string(width) + "x" + std::to_string(height) + "-" +
                                  name + "_" +
                                  std::to_string(static_cast<long long>(time(nullptr))) + ".raw";
    const std::string path = folder + file_name;

    // The frame goes to a side file first and takes the final name only when
    // it is complete, so a full disk never leaves a truncated frame behind.
    const std::string partial = path + ".part";
    if (!write_file(partial, data, count) || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
    }
}
