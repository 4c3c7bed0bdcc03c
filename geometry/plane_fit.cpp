#include "geometry/plane_fit.h"

#include <Eigen/Eigenvalues>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "geometry/seed_clock.h"

namespace geom {

bool fit_plane_eigen(const std::vector<Eigen::Vector3f>& points, Eigen::Vector3f& normal,
                     float& d) {
    // No points, no centroid: a fit here would hand back an undefined offset.
    if (points.empty()) return false;
    const Eigen::Map<const Eigen::Matrix3Xf> m(points.front().data(), 3,
                                               static_cast<Eigen::Index>(points.size()));
    const Eigen::Vector3f centroid = m.rowwise().mean();
    const Eigen::Matrix3Xf q = m.colwise() - centroid;
    const Eigen::MatrixXf scatter = q * q.transpose();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(scatter,
                                                                Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) {
        std::cerr << "EigenSolver failed!" << std::endl;
        return false;
    }
    normal = solver.eigenvectors().col(0);
    d = -normal.dot(centroid);
    if (d > 0) {
        normal = -normal;
        d = -d;
    }
    return true;
}

namespace {

inline float plane_distance(const Eigen::Vector3f& n, float d, const Eigen::Vector3f& p) {
    return std::fabs(n.dot(p) + d);
}

}  // namespace

bool ransac_plane_search(const std::vector<Eigen::Vector3f>& points, int iterations,
                         float threshold, float* mean_dist_out, bool first,
                         const Eigen::Vector3f& prev_normal,
                         std::vector<Eigen::Vector3f>& best_inliers, int& best_count) {
    std::srand(static_cast<unsigned>(seed_seconds()));
    best_inliers.clear();
    best_count = 0;
    const int num_points = static_cast<int>(points.size());
    if (num_points < 50) {
        std::cout << "ransacPlaneFitting  numPoints less than 50;  " << std::endl;
        std::cout << "numPoints  " << num_points << std::endl;
        return false;
    }

    float best_score = 10000000.0f;
    bool accepted = false;
    Eigen::Vector3f best_normal(0, 0, 0);
    float best_d = 0;

    for (int i = 0; i < iterations; ++i) {
        const int i0 = std::rand() % num_points;
        int i1 = std::rand() % num_points;
        int i2 = std::rand() % num_points;
        while (i0 == i1 || i0 == i2 || i1 == i2) {
            i1 = std::rand() % num_points;
            i2 = std::rand() % num_points;
        }
        const Eigen::Vector3f& p0 = points[i0];
        Eigen::Vector3f n = (points[i1] - p0).cross(points[i2] - p0);
        const float length_sq = n.squaredNorm();
        if (length_sq > 0) n /= std::sqrt(length_sq);
        if (n.z() == 0) continue;
        float d = -n.dot(p0);
        if (n.z() < 0) {
            n = -n;
            d = -d;
        }
        if (!first && n.dot(prev_normal) < 0.9) continue;
        if (d > 0) continue;

        // Count and sum only; the accepted candidate's list is rebuilt once
        // at the end with the very same test, so no list is built per candidate.
        int count = 0;
        float sum = 0;
        for (const Eigen::Vector3f& p : points) {
            const float dist = plane_distance(n, d, p);
            if (dist < threshold) {
                ++count;
                sum += dist;
            }
        }
        const float score =
            (sum / static_cast<float>(count + 1)) * static_cast<float>(num_points / (count + 1));
        if (best_score > score && count > num_points / 5) {
            best_score = score;
            best_count = count;
            best_normal = n;
            best_d = d;
            accepted = true;
            *mean_dist_out = sum / static_cast<float>(count + 1);
        }
        if (100.0 * best_count > 99.0 * num_points) {
            std::cout << "ransc times: " << i << std::endl;
            break;
        }
    }

    if (accepted) {
        for (const Eigen::Vector3f& p : points) {
            if (plane_distance(best_normal, best_d, p) < threshold) best_inliers.push_back(p);
        }
    }
    return true;
}

}  // namespace geom
