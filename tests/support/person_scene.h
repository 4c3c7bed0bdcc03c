// Synthetic top-view depth frames for the person counter: a flat floor and
// persons seen from above as a domed head over an elliptic shoulder band.
//
// Depths are in the units the counter receives (millimetres). The console
// profile doubles every sample up to 2000 and treats 2000..3000 (doubled) as
// floor, so its scene keeps the floor below 1500; the library profile reads
// millimetres as they are, with the floor 2.6 m below a ceiling camera.
#pragma once

#include <cstdint>
#include <vector>

namespace person_scene {

struct SceneSpec {
    int width;
    int height;
    int floor;                // depth of the empty floor
    int head;                 // depth of the top of a head
    int head_radius;          // pixels
    int dome;                 // the head's rim lies this much deeper than its top
    int shoulders;            // depth of the shoulder band
    int shoulder_half_width;  // columns, left and right of the head centre
    int shoulder_half_depth;  // rows, above and below the head centre
};

// Head centre at (row, col); `lift` raises (negative) or lowers the whole
// person relative to the scene's default height.
struct Person {
    int row;
    int col;
    int lift = 0;
};

SceneSpec console_spec();  // 640x480
SceneSpec library_spec();  // 320x240

// The spec of the profile this translation unit is built for.
inline SceneSpec profile_spec() {
#if defined(PERSON_COUNTER_CONSOLE)
    return console_spec();
#else
    return library_spec();
#endif
}

std::vector<std::uint16_t> floor_frame(const SceneSpec& spec);
// Draws a person into the frame; nearer surfaces win where shapes overlap.
void add_person(std::vector<std::uint16_t>& frame, const SceneSpec& spec, const Person& person);
std::vector<std::uint16_t> render(const SceneSpec& spec, const std::vector<Person>& persons);

}  // namespace person_scene
