// Plane fitting shared by the box and volume measurers.
#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <vector>

#include "geometry/measure_records.h"
#include "geometry/plane_coordinate.h"

namespace geom {

// The 3x3 scatter of the points about centroid: the sum over the points, in
// their order, of q q^T with q = point - centroid in single precision. Each
// product is formed and summed in double and the sums are rounded to float
// once, so the matrix is the same on every machine.
Eigen::Matrix3f scatter_about(const std::vector<Eigen::Vector3f>& points,
                              const Eigen::Vector3f& centroid);

// Least-squares plane: normal = eigenvector of the smallest eigenvalue of the
// scatter matrix, d = -normal . centroid, flipped so that d <= 0. Prints
// "EigenSolver failed!" on stderr and returns false when the solver fails;
// normal and d are written only on success. An empty list fails silently
// (its centroid is undefined), leaving normal and d untouched.
bool fit_plane_eigen(const std::vector<Eigen::Vector3f>& points, Eigen::Vector3f& normal, float& d);

// Candidate search of the RANSAC plane fit, up to (not including) the final
// least-squares refit: seeds srand from the seed clock, rejects fewer than 50
// points (printing its two lines), draws `iterations` candidates, applies the
// normal gate against prev_normal unless `first`, scores and accepts them,
// prints the early-stop line. best_inliers receives the accepted candidate's
// inliers in input order (emptied first), best_count their number (0 when
// nothing was accepted); *mean_dist_out is written on acceptance only.
// Returns false only for too few points.
bool ransac_plane_search(const std::vector<Eigen::Vector3f>& points, int iterations,
                         float threshold, float* mean_dist_out, bool first,
                         const Eigen::Vector3f& prev_normal,
                         std::vector<Eigen::Vector3f>& best_inliers, int& best_count);
// The same, with the points' coordinate columns built in column_storage.
bool ransac_plane_search(const std::vector<Eigen::Vector3f>& points, int iterations,
                         float threshold, float* mean_dist_out, bool first,
                         const Eigen::Vector3f& prev_normal,
                         std::vector<Eigen::Vector3f>& best_inliers, int& best_count,
                         std::vector<float>& column_storage);

// The RANSAC plane fit up to its console line: zeroes plane, runs the
// candidate search above (a null mean_dist_out is allowed: the mean distance
// is then dropped) and refits the accepted inliers by least squares into
// plane; a failed or empty refit leaves the zeros. best_count receives the
// accepted candidate's inlier count, refit_count the number of points handed
// to the refit. Returns false only when the search refused the points; the
// caller prints its line and tests the normal's c.
bool ransac_plane_fit(const std::vector<Eigen::Vector3f>& points, int iterations, float threshold,
                      float* mean_dist_out, bool first, const Eigen::Vector3f& prev_normal,
                      PlaneEquation& plane, int& best_count, size_t& refit_count);

// The lists the RANSAC plane fit works in. A measurer that fits frame after
// frame keeps one and passes it in, so that they keep their capacity instead
// of being allocated anew per call; the plane is the same.
struct PlaneFitBuffers {
    std::vector<float> columns;            // the points' coordinate columns
    std::vector<Eigen::Vector3f> inliers;  // the accepted candidate's inliers
};

bool ransac_plane_fit(const std::vector<Eigen::Vector3f>& points, int iterations, float threshold,
                      float* mean_dist_out, bool first, const Eigen::Vector3f& prev_normal,
                      PlaneEquation& plane, int& best_count, size_t& refit_count,
                      PlaneFitBuffers& buffers);

}  // namespace geom
