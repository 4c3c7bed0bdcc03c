// The grid samples of a row-major point array (every step-th row and column)
// gathered once into coordinate columns, and the plane-distance selection
// over them.
//
// What it computes: select_grid_samples_by_plane keeps, appends and returns
// exactly what select_points_by_plane keeps on the array the grid was
// gathered from, in the same order. Why it is exact: the columns hold the
// samples' coordinates as copies, bit for bit; the distance is the same
// plane_distance expression (Eigen's summation order, unfused, the same
// comparison), only evaluated for many samples at once in vector lanes, and
// the kept samples are appended in grid order, row after row. What it saves:
// a selection that runs several times over one point array reads the
// array's scattered samples (a cache line for every sample) once, and then
// 12 contiguous bytes per sample.
#pragma once

#include <Eigen/Core>
#include <cstddef>
#include <cstdint>
#include <opencv2/core/types.hpp>
#include <vector>

#include "geometry/measure_records.h"
#include "geometry/plane_selection.h"

namespace geom {

struct GridSamples {
    int rows = 0;  // sampled rows: 0, step, 2 step, ... below the array's height
    int cols = 0;  // sampled columns per row
    int step = 1;
    std::vector<float> coords;   // all x, then all y, then all z; row-major over the grid
    std::vector<uint8_t> flags;  // working flags of the selection, one per sample
    std::vector<uint64_t> near;  // the same as bits, each grid row starting a word

    size_t size() const { return static_cast<size_t>(rows) * static_cast<size_t>(cols); }
};

// Gathers the samples that select_points_by_plane(all_points, width, height,
// step, ...) visits, in its order. Where that selection keeps nothing (no
// rows or columns, a step below 1, a list shorter than width x height) the
// grid is empty.
void gather_grid_samples(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                         int step, GridSamples& grid);

// select_points_by_plane over the array the grid was gathered from: empties
// pixels and points, appends every sample with |n . p + d| < threshold (its
// pixel in the given order, and the point), returns the number kept.
size_t select_grid_samples_by_plane(GridSamples& grid, const PlaneEquation& plane, float threshold,
                                    PixelOrder order, std::vector<cv::Point>& pixels,
                                    std::vector<Eigen::Vector3f>& points);

}  // namespace geom
