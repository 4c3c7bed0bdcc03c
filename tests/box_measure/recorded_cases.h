// The recorded cases of the box measurer: the whole measurement of rendered
// frames and the plane search on a whole-frame grid, each reduced to a block
// of text that holds its console lines, every float result bit for bit and
// digests of the images and lists the stages leave behind. The test compares
// the blocks with recorded_results.txt; recorded_blocks prints them, so that
// two builds of the same tree can be compared with each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/box_height_scene.h"

namespace recorded {

struct Record {
    uint64_t frame = 0;  // digest of the rendered input; 0 where nothing is rendered
    bool ok = false;
    std::vector<float> values;
    uint64_t images = 0;
    uint64_t lists = 0;
    std::string console;
};

// The block of one case in the records file:
//   [name]
//   frame <hex>  ok <0|1>  images <hex>  lists <hex>   (one line each)
//   values <hex floats>
//   console
//   <the console lines>
//   .
std::string as_block(const std::string& name, const Record& r);

// A float as "[-]0x<hex digits>p<exponent>", the same under every locale
// (the GUI toolkit switches the C locale to the desktop's once a window
// opens, and a decimal comma would otherwise change both reading and
// writing).
std::string hex_float(float v);

struct SceneCase {
    const char* name;
    qvsim::BoxScene scene;
    uint32_t seed;
};

const std::vector<SceneCase>& scene_cases();

// Every scene case measured in turn by one measurer, as in the program:
// nothing a frame leaves behind may change the next one's results.
std::vector<Record> measure_scene_cases();

struct SearchCase {
    const char* name;
    double on_plane_share;
    uint64_t seed;
    float threshold;
    bool first;
};

const std::vector<SearchCase>& search_cases();

// The search and the whole RANSAC fit of one case; call it with the seed
// clock fixed.
Record search(const SearchCase& c);

// Every case as its block, scene cases first.
std::string all_blocks();

}  // namespace recorded
