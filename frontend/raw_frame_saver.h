// Writes single frames to headerless .raw files of 16-bit samples, one folder
// per frame kind under the current directory.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

// Returns "<current directory>/<kind>/" and creates that folder; an existing
// folder is fine. When the current directory cannot be named it returns the
// empty string and creates nothing, so that no folder lands elsewhere.
std::string make_output_dir(std::string kind);

// Saves one frame through the program's RawFrameSaver (below), on the
// calendar clock.
void save_raw_frame(int device_id, const void* data, int kind, int width, int height);

// Names the raw files of one run and reports the frames it could not save.
//
// A frame goes to "<id + 1>_<width>x<height>-<kind name>_<seconds>.raw" in
// the kind's folder (kind 1 "raw", 2 "depth", 3 "ir"); later frames of the
// same second, device and kind get "_1", "_2", ... before ".raw", in arrival
// order, so no frame replaces another. A file is written whole or not at all.
//
// A frame that cannot be saved is reported on standard error with its file
// and the system's reason:
//   save_raw_frame failed: <file>: <reason>
// Each device and kind gets at most one such line per second; a line that
// stands for several frames dropped since the previous line (itself included)
// names the latest of them and ends in " (<n> frames dropped since the last
// report)". Dropped frames still unreported are reported by the first save of
// that device and kind in a later second.
class RawFrameSaver {
public:
    using Clock = std::function<long long()>;  // seconds since 1970-01-01 UTC

    explicit RawFrameSaver(Clock clock);

    // True when the frame is in its file in full.
    bool save(int device_id, const void* data, int kind, int width, int height);

private:
    struct KindLog {
        std::string second_name;  // name of the second's first file, without ".raw"
        int files_in_second = 0;  // names handed out under second_name
        bool reported = false;    // a line was printed at report_second
        long long report_second = 0;
        int unreported = 0;  // dropped frames not yet in a line
        std::string failed_file;
        std::string failed_reason;
    };

    std::string next_file_name(KindLog& log, const std::string& second_name);
    void report(KindLog& log, long long now);

    Clock clock_;
    std::map<std::pair<int, int>, KindLog> logs_;  // by device id and kind
};
