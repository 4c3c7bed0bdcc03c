// Floor calibration: one least-squares fit per frame, reset when two
// successive normals disagree, averaged into the floor plane once enough agree.
#include <iostream>
#include <ostream>
#include <string>

#include "ground_volume/volume_measurer.h"

namespace {

constexpr double kAgreementLimit = 0.99;  // dot product of the two newest normals, exclusive
constexpr size_t kMinCompared = 2;        // fits gathered before the first comparison, exclusive
constexpr size_t kMinAveraged = 10;       // fits gathered before calibration, exclusive
constexpr int kPlyPrefix = 816;

void print_plane(std::ostream& os, const char* label, const PlaneEquation& plane) {
    os << label << plane.normal.x() << "x + " << plane.normal.y() << "y + " << plane.normal.z()
       << "z + " << plane.d << " = 0" << std::endl;
}

}  // namespace

bool VolumeMeasurer::calibrate_ground() {
    // A failed solve leaves the previous plane in place; it is recorded like a fit.
    fit_plane_eigen(sel_points, plane.normal, plane.d);
    print_plane(std::cout, "first ground equation:  ", plane);

    normal_history.push_back(plane.normal);
    d_history.push_back(plane.d);

    if (d_history.size() <= kMinCompared) return true;

    const size_t n = normal_history.size();
    const float agreement = normal_history[n - 2].dot(normal_history[n - 1]);
    if (!(static_cast<double>(agreement) > kAgreementLimit)) {
        d_history.clear();
        normal_history.clear();
        return true;
    }
    if (d_history.size() <= kMinAveraged) return true;

    calibrated = true;
    float d_sum = 0.0f;
    for (float d : d_history) d_sum += d;
    plane.d = d_sum / static_cast<float>(d_history.size());
    Eigen::Vector3f normal_sum = Eigen::Vector3f::Zero();
    for (const Eigen::Vector3f& normal : normal_history) normal_sum += normal;
    plane.normal = normal_sum.normalized();  // a zero sum stays zero

    print_plane(std::cout, "_____finally ground equation____:  ", plane);
    std::cout << "  ——————Ground calibration successful——————" << std::endl;
    save_ground_points_ply(all_points, std::to_string(kPlyPrefix));
    return true;
}
