#include <cmath>
#include <fstream>
#include <iostream>

#include "ground_volume/volume_measurer.h"

namespace {

constexpr float kFloorBand = 20.0f;  // mm; closer points are written red

}  // namespace

void VolumeMeasurer::save_ground_points_ply(const std::vector<Eigen::Vector3f>& points,
                                            std::string prefix) {
    const std::string file_name = prefix + "GroundPoints.ply";
    std::ofstream file(file_name, std::ios::out | std::ios::trunc);
    file << "ply\n"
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
        file << p.x() << ' ' << p.y() << ' ' << p.z() << ' ';
        const float distance = std::fabs(plane.normal.dot(p) + plane.d);
        file << (kFloorBand > distance ? "255 0 0\n" : "255 255 255\n");
    }
    file.close();

    // A file that could not be created or written is reported as such; the
    // calibration itself stays complete.
    if (file.fail()) {
        std::cerr << "save points_xyz failed;" << std::endl;
        return;
    }
    std::cout << "save points_xyz success;" << std::endl;
}
