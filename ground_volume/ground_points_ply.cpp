// Export of the calibration frame's points as an ASCII PLY file, the points
// near the floor in red.
#include <cmath>
#include <iostream>
#include <sstream>

#include "file_io/replace_file.h"
#include "geometry/plane_coordinate.h"
#include "ground_volume/volume_measurer.h"

namespace {

constexpr float kFloorBand = 20.0f;  // mm; closer points are written red

}  // namespace

void VolumeMeasurer::save_ground_points_ply(const std::vector<Eigen::Vector3f>& points,
                                            std::string prefix) {
    std::ostringstream text;
    text << "ply\n"
         << "format ascii 1.0\n"
         << "element vertex " << points.size() << "\n"
         << "property float x\n"
         << "property float y\n"
         << "property float z\n"
         << "property uchar red\n"
         << "property uchar green\n"
         << "property uchar blue\n"
         << "end_header\n";
    for (const Eigen::Vector3f& p : points) {
        text << p.x() << ' ' << p.y() << ' ' << p.z() << ' ';
        const float distance = std::fabs(geom::signed_plane_distance(plane, p));
        text << (kFloorBand > distance ? "255 0 0\n" : "255 255 255\n");
    }

    // The file is replaced only once the new one is complete: a full disk
    // keeps the previous export rather than leaving a truncated one. A failure
    // is reported as such; the calibration itself stays complete.
    const std::string content = text.str();
    if (file_io::replace_file(prefix + "GroundPoints.ply", content.data(), content.size())) {
        std::cerr << "save points_xyz failed;" << std::endl;
        return;
    }
    std::cout << "save points_xyz success;" << std::endl;
}
