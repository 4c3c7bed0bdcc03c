#include "geometry/plane_fit.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "geometry/pixel_loops.h"
#include "geometry/seed_clock.h"

namespace geom {

Eigen::Matrix3f scatter_about(const std::vector<Eigen::Vector3f>& points,
                              const Eigen::Vector3f& centroid) {
    // A product of two floats is exact in double, so only the additions
    // round, one after another in point order: no machine can order them
    // otherwise.
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (const Eigen::Vector3f& p : points) {
        const Eigen::Vector3f q = p - centroid;
        const double x = q.x(), y = q.y(), z = q.z();
        xx += x * x;
        xy += x * y;
        xz += x * z;
        yy += y * y;
        yz += y * z;
        zz += z * z;
    }
    Eigen::Matrix3f scatter;
    scatter << static_cast<float>(xx), static_cast<float>(xy), static_cast<float>(xz),  //
        static_cast<float>(xy), static_cast<float>(yy), static_cast<float>(yz),         //
        static_cast<float>(xz), static_cast<float>(yz), static_cast<float>(zz);
    return scatter;
}

bool fit_plane_eigen(const std::vector<Eigen::Vector3f>& points, Eigen::Vector3f& normal,
                     float& d) {
    // No points, no centroid: a fit here would hand back an undefined offset.
    if (points.empty()) return false;
    const Eigen::Map<const Eigen::Matrix3Xf> m(points.front().data(), 3,
                                               static_cast<Eigen::Index>(points.size()));
    const Eigen::Vector3f centroid = m.rowwise().mean();
    const Eigen::MatrixXf scatter = scatter_about(points, centroid);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(scatter,
                                                                Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) {
        std::cerr << "EigenSolver failed!" << std::endl;
        return false;
    }
    normal = solver.eigenvectors().col(0);
    d = -normal_coordinate(normal, centroid);
    if (d > 0) {
        normal = -normal;
        d = -d;
    }
    return true;
}

namespace {

// The points as three coordinate columns, so that the distance test of every
// candidate runs over plain float arrays that the compiler vectorises.
struct PointColumns {
    const float* x = nullptr;
    const float* y = nullptr;
    const float* z = nullptr;
    size_t size = 0;

    // storage receives all x, then all y, then all z: one buffer.
    PointColumns(const std::vector<Eigen::Vector3f>& points, std::vector<float>& storage)
        : size(points.size()) {
        storage.resize(3 * size);
        float* xs = storage.data();
        float* ys = xs + size;
        float* zs = ys + size;
        for (size_t i = 0; i < size; ++i) {
            xs[i] = points[i].x();
            ys[i] = points[i].y();
            zs[i] = points[i].z();
        }
        x = xs;
        y = ys;
        z = zs;
    }
};

struct Tally {
    int count;
    float rough_sum;  // the inliers' distances summed in lanes, not in input order
};

// Inliers of one candidate: their number, exactly, and the sum of their
// distances in whatever order the vectorised loop adds them.
GEOM_PIXEL_LOOP Tally tally_inliers(const PointColumns& c, const Eigen::Vector3f& normal, float d,
                                    float threshold) {
    const size_t n = c.size;
    const float* x = c.x;
    const float* y = c.y;
    const float* z = c.z;
    int count = 0;
    float sum = 0;
#pragma omp simd reduction(+ : count, sum)
    for (size_t i = 0; i < n; ++i) {
        const float dist = plane_distance(normal, d, x[i], y[i], z[i]);
        const bool inlier = dist < threshold;
        count += inlier;
        sum += inlier ? dist : 0.0f;
    }
    return Tally{count, sum};
}

// The inliers' distances summed one by one in input order: the sum the
// score and the mean distance are made of. An outlier adds +0, which leaves
// the sum as it is (it starts at +0 and only grows), without a branch that
// the processor would mispredict for every other point.
float ordered_inlier_sum(const PointColumns& c, const Eigen::Vector3f& n, float d,
                         float threshold) {
    float sum = 0;
    for (size_t i = 0; i < c.size; ++i) {
        const float dist = plane_distance(n, d, c.x[i], c.y[i], c.z[i]);
        sum += dist < threshold ? dist : 0.0f;
    }
    return sum;
}

float candidate_score(float sum, int count, int num_points) {
    return (sum / static_cast<float>(count + 1)) * static_cast<float>(num_points / (count + 1));
}

// False only when the candidate's score, from its ordered sum, cannot be
// below best_score. Any two float summations of the same m non-negative
// terms lie within a factor (1 - 4 m 2^-24) of each other (m below 2^23),
// and the score grows with the sum, so a score made of a sum below that
// bound is a floor for the real one. Only candidates that may win pay for
// the ordered sum, which runs one addition after another.
bool may_score_below(const Tally& t, float best_score, int num_points) {
    constexpr double kUnitRoundoff = 1.0 / 16777216.0;
    constexpr int kMaxTerms = 1 << 22;
    if (t.count >= kMaxTerms || !std::isfinite(t.rough_sum)) return true;
    const double floor_sum =
        static_cast<double>(t.rough_sum) * (1.0 - 5.0 * kUnitRoundoff * t.count);
    float sum = static_cast<float>(floor_sum);
    if (static_cast<double>(sum) > floor_sum) sum = std::nextafter(sum, 0.0f);
    return best_score > candidate_score(sum, t.count, num_points);
}

}  // namespace

bool ransac_plane_search(const std::vector<Eigen::Vector3f>& points, int iterations,
                         float threshold, float* mean_dist_out, bool first,
                         const Eigen::Vector3f& prev_normal,
                         std::vector<Eigen::Vector3f>& best_inliers, int& best_count) {
    std::vector<float> column_storage;
    return ransac_plane_search(points, iterations, threshold, mean_dist_out, first, prev_normal,
                               best_inliers, best_count, column_storage);
}

bool ransac_plane_search(const std::vector<Eigen::Vector3f>& points, int iterations,
                         float threshold, float* mean_dist_out, bool first,
                         const Eigen::Vector3f& prev_normal,
                         std::vector<Eigen::Vector3f>& best_inliers, int& best_count,
                         std::vector<float>& column_storage) {
    std::srand(static_cast<unsigned>(seed_seconds()));
    best_inliers.clear();
    best_count = 0;
    const int num_points = static_cast<int>(points.size());
    if (num_points < 50) {
        std::cout << "ransacPlaneFitting  numPoints less than 50;  " << std::endl;
        std::cout << "numPoints  " << num_points << std::endl;
        return false;
    }

    const PointColumns columns(points, column_storage);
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
        float d = -normal_coordinate(n, p0);
        if (n.z() < 0) {
            n = -n;
            d = -d;
        }
        if (!first && n.dot(prev_normal) < 0.9) continue;
        if (d > 0) continue;

        // Only the count decides whether a candidate may be accepted at all;
        // the accepted candidate's list is rebuilt once at the end.
        const Tally t = tally_inliers(columns, n, d, threshold);
        const int count = t.count;
        if (count > num_points / 5 && may_score_below(t, best_score, num_points)) {
            const float sum = ordered_inlier_sum(columns, n, d, threshold);
            const float score = candidate_score(sum, count, num_points);
            if (best_score > score) {
                best_score = score;
                best_count = count;
                best_normal = n;
                best_d = d;
                accepted = true;
                *mean_dist_out = sum / static_cast<float>(count + 1);
            }
        }
        if (100.0 * best_count > 99.0 * num_points) {
            std::cout << "ransc times: " << i << std::endl;
            break;
        }
    }

    if (accepted) {
        // The same test finds the same best_count inliers. Every point is
        // written to the next free slot, which only an inlier takes: no
        // branch, and one spare slot for the points after the last inlier.
        best_inliers.resize(static_cast<size_t>(best_count) + 1);
        size_t kept = 0;
        for (size_t k = 0; k < points.size() && kept <= static_cast<size_t>(best_count); ++k) {
            const float dist =
                plane_distance(best_normal, best_d, columns.x[k], columns.y[k], columns.z[k]);
            best_inliers[kept] = points[k];
            kept += dist < threshold;
        }
        best_inliers.resize(std::min(kept, static_cast<size_t>(best_count)));
    }
    return true;
}

bool ransac_plane_fit(const std::vector<Eigen::Vector3f>& points, int iterations, float threshold,
                      float* mean_dist_out, bool first, const Eigen::Vector3f& prev_normal,
                      PlaneEquation& plane, int& best_count, size_t& refit_count) {
    PlaneFitBuffers buffers;
    return ransac_plane_fit(points, iterations, threshold, mean_dist_out, first, prev_normal, plane,
                            best_count, refit_count, buffers);
}

bool ransac_plane_fit(const std::vector<Eigen::Vector3f>& points, int iterations, float threshold,
                      float* mean_dist_out, bool first, const Eigen::Vector3f& prev_normal,
                      PlaneEquation& plane, int& best_count, size_t& refit_count,
                      PlaneFitBuffers& buffers) {
    plane.normal = Eigen::Vector3f::Zero();
    plane.d = 0;
    float dropped_mean = 0;
    std::vector<Eigen::Vector3f>& best_inliers = buffers.inliers;
    best_inliers.reserve(points.size());
    refit_count = 0;
    if (!ransac_plane_search(points, iterations, threshold,
                             mean_dist_out != nullptr ? mean_dist_out : &dropped_mean, first,
                             prev_normal, best_inliers, best_count, buffers.columns)) {
        return false;
    }
    refit_count = best_inliers.size();
    fit_plane_eigen(best_inliers, plane.normal, plane.d);
    return true;
}

}  // namespace geom
