// Writes single frames to headerless .raw files of 16-bit samples, one folder
// per frame kind under the current directory.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

// Returns "<current directory>/<kind>/" and creates that folder; an existing
// folder is fine. When the current directory has no full name it returns
// "./<kind>/": the folder is made by that relative name all the same, so a
// current directory below a parent the user may not read, or outside the
// root folder, still holds it (a removed one holds nothing).
std::string make_output_dir(std::string kind);

// Saves one frame through the program's RawFrameSaver (below), on the
// calendar clock.
void save_raw_frame(int device_id, const void* data, int kind, int width, int height);

// Has the program's RawFrameSaver report the frames it dropped and has not
// reported yet, of `device_id` alone when given: saving stopped (key v) or
// the run ends.
void report_dropped_raw_frames(std::optional<int> device_id = std::nullopt);

// Names the raw files of one run and reports the frames it could not save.
//
// A frame goes to "<id + 1>_<width>x<height>-<kind name>_<seconds>.raw" in
// the kind's folder (kind 1 "raw", 2 "depth", 3 "ir"); later frames of the
// same second, device and kind get "_1", "_2", ... before ".raw", in arrival
// order. A file is written whole or not at all, and only ever as a new file:
// a name that exists already (an earlier run, another program, a clock that
// stepped back) is left alone and the frame takes the next number instead.
//
// A frame that cannot be saved is reported on standard error with its file
// and the system's reason:
//   save_raw_frame failed: <file>: <reason>
// <file> is the full name, or, when the current directory has none, the
// name relative to it followed by " (full name unknown: <why>)", for example
// "the working folder was removed". A saved frame is never reported.
// Each device and kind gets at most one such line per second; a line that
// stands for several frames dropped since the previous line (itself included)
// names the latest of them and ends in " (<n> frames dropped since the last
// report)". Dropped frames still unreported are reported by the first save of
// that device and kind in a later second, or by report_dropped.
class RawFrameSaver {
public:
    using Clock = std::function<long long()>;  // seconds since 1970-01-01 UTC

    explicit RawFrameSaver(Clock clock);

    // True when the frame is in its file in full.
    bool save(int device_id, const void* data, int kind, int width, int height);

    // Prints the line of every device and kind (of `device_id` alone when
    // given) whose dropped frames are not reported yet, even in the second of
    // its last line: nothing more may come to report them.
    void report_dropped(std::optional<int> device_id = std::nullopt);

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
