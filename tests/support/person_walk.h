// Walking sequences for the person counter: persons crossing the top view up
// and down the image at walking speeds, singly and a few at once, and the
// crossings each sequence holds. Frames come from person_scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/person_scene.h"

namespace person_walk {

constexpr int kFramesPerSecond = 30;

// One person walking straight up or down the image. Rows are head-centre
// rows and may lie outside the image (the person is then out of view).
struct Walker {
    int first_frame;  // the frame in which the person is at start_row
    int start_row;
    int end_row;
    int col;
    double speed;  // metres per second
    int sway = 0;  // columns of side-to-side sway, one sway per two steps
    int lift = 0;  // taller (negative) or shorter than the scene's person
};

struct Sequence {
    std::string name;
    int frames;
    std::vector<Walker> walkers;
};

// Crossings of the middle row: "in" up the image (towards row 0), "out" down.
struct Crossings {
    int in = 0;
    int out = 0;
};

// Rows a walker covers per frame at its speed, from the scene's head size
// (a head is about 200 mm across).
double rows_per_frame(const person_scene::SceneSpec& spec, double speed);

// Head centre of the walker in a frame; false while the walker has not yet
// started or has finished.
bool position_at(const person_scene::SceneSpec& spec, const Walker& walker, int frame,
                 person_scene::Person& person);

std::vector<person_scene::Person> persons_at(const person_scene::SceneSpec& spec,
                                             const Sequence& sequence, int frame);

std::vector<std::uint16_t> frame_at(const person_scene::SceneSpec& spec, const Sequence& sequence,
                                    int frame);

Crossings crossings(const person_scene::SceneSpec& spec, const Sequence& sequence);

// The fixed set: single walkers down and up at slow, typical and brisk pace,
// one who turns back, walkers side by side in the same and in opposite
// directions, and a few staggered in one sequence.
std::vector<Sequence> standard_sequences(const person_scene::SceneSpec& spec);

}  // namespace person_walk
