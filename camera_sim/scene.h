// The simulated scene that the stand-in camera renders: a box standing on a
// floor below a pinhole camera. Tests render their own boxes through it.
#pragma once

#include <cstdint>
#include <vector>

namespace qvsim {

struct PinholeIntrinsics {
    float fx = 506.426f;
    float fy = 506.605f;
    float cx = 323.018f;
    float cy = 231.166f;
};

struct BoxScene {
    float box_length_mm = 400.0f;  // along the box's own x axis, before yaw
    float box_width_mm = 300.0f;
    float box_height_mm = 250.0f;
    float box_yaw_deg = 8.0f;           // turn of the box about the floor normal
    float box_center_x_mm = 0.0f;       // offset of the box's footprint centre on the floor
    float box_center_y_mm = 0.0f;       //   from the point under the optical axis
    float floor_distance_mm = 1200.0f;  // camera centre to floor along the optical axis
    float camera_tilt_deg = 4.0f;       // camera pitch about its x axis; a side face shows once
                                        // the camera looks past the box edge (about 9 degrees)
    float noise_mm = 1.5f;              // standard deviation of the depth noise
    float dropout_fraction = 0.002f;    // share of pixels with no return (0)
    bool has_box = true;
};

// Depth in millimetres, row-major width x height, 0 for no return. Noise and
// dropouts are drawn from `seed`, so the same seed gives the same frame.
void render_depth(const BoxScene& scene, const PinholeIntrinsics& in, int width, int height,
                  uint32_t seed, uint16_t* out);

std::vector<uint16_t> render_depth(const BoxScene& scene, const PinholeIntrinsics& in, int width,
                                   int height, uint32_t seed);

// The scene the stand-in camera shows until a test sets another: BoxScene's
// box, with the camera tilted enough (9 degrees) that one side face shows.
BoxScene default_camera_scene();

}  // namespace qvsim
