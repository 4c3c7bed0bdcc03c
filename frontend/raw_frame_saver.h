// Writes single frames to headerless .raw files of 16-bit samples, one folder
// per frame kind under the current directory.
#pragma once

#include <string>

// Returns "<current directory>/<kind>/" and creates that folder; an existing
// folder is fine. An unknown current directory gives "/<kind>/".
std::string make_output_dir(std::string kind);

// Writes width x height samples of 2 bytes from `data` into
// "<id + 1>_<width>x<height>-<kind name>_<seconds>.raw" in the kind's folder
// (kind 1 "raw", 2 "depth", 3 "ir"). A file that cannot be written in full is
// not left behind, and an earlier file of the same name stays; nothing is printed.
void save_raw_frame(int device_id, const void* data, int kind, int width, int height);
