#include "geometry/grid_samples.h"

#include <algorithm>
#include <cstring>

#include "geometry/pixel_loops.h"
#include "geometry/plane_coordinate.h"

namespace geom {
namespace {

// Eight flags are read as one word, first flag in the lowest byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "flag words assume little-endian");

using Word = uint64_t;
constexpr int kBits = 64;

// near[i] = 1 for each of the n samples closer to the plane than
// threshold, else 0; returns how many are near.
GEOM_PIXEL_LOOP size_t mark_near_plane(const float* x, const float* y, const float* z, size_t n,
                                       const PlaneEquation& plane, float threshold, uint8_t* near) {
    // In locals: the byte stores below could, as far as the compiler knows,
    // change the plane.
    const Eigen::Vector3f normal = plane.normal;
    const float d = plane.d;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t is_near = plane_distance(normal, d, x[i], y[i], z[i]) < threshold;
        near[i] = is_near;
        count += is_near;
    }
    return count;
}

// Eight flags (0 or 1, first in the lowest byte) as eight bits: one
// multiplication gathers them, its partial products never overlap.
Word pack8(Word flags) { return (flags * 0x0102040810204080ull) >> 56; }

// The flags of one grid row as bits, 64 to a word.
void pack_flags(const uint8_t* near, int cols, Word* bits) {
    for (int c = 0; c < cols; c += kBits) {
        Word word = 0;
        const int span = std::min(kBits, cols - c);
        int j = 0;
        for (; j + 8 <= span; j += 8) {
            Word flags;
            std::memcpy(&flags, near + c + j, sizeof flags);
            word |= pack8(flags) << j;
        }
        for (; j < span; ++j) word |= Word{near[c + j]} << j;
        bits[c / kBits] = word;
    }
}

}  // namespace

void gather_grid_samples(const std::vector<Eigen::Vector3f>& all_points, int width, int height,
                         int step, GridSamples& grid) {
    grid.rows = 0;
    grid.cols = 0;
    grid.step = step;
    if (width <= 0 || height <= 0 || step < 1 ||
        all_points.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        grid.coords.clear();
        return;
    }
    grid.rows = (height + step - 1) / step;
    grid.cols = (width + step - 1) / step;
    const size_t n = grid.size();
    grid.coords.resize(3 * n);
    float* xs = grid.coords.data();
    float* ys = xs + n;
    float* zs = ys + n;
    // Bottom row first: the point array has just been written top to bottom,
    // so its last rows are the likeliest to be still in the cache.
    for (int gr = grid.rows - 1; gr >= 0; --gr) {
        const Eigen::Vector3f* row = all_points.data() + static_cast<size_t>(gr) * step * width;
        const size_t row_begin = static_cast<size_t>(gr) * grid.cols;
        for (int gc = 0; gc < grid.cols; ++gc) {
            const Eigen::Vector3f& p = row[static_cast<size_t>(gc) * step];
            xs[row_begin + gc] = p.x();
            ys[row_begin + gc] = p.y();
            zs[row_begin + gc] = p.z();
        }
    }
}

size_t select_grid_samples_by_plane(GridSamples& grid, const PlaneEquation& plane, float threshold,
                                    PixelOrder order, std::vector<cv::Point>& pixels,
                                    std::vector<Eigen::Vector3f>& points) {
    pixels.clear();
    points.clear();
    const size_t n = grid.size();
    if (n == 0) return 0;
    const float* xs = grid.coords.data();
    const float* ys = xs + n;
    const float* zs = ys + n;

    // First the near samples as bits, each grid row starting a word; then,
    // knowing their number, the lists are written in place.
    const int words_per_row = (grid.cols + kBits - 1) / kBits;
    grid.flags.resize(n);
    grid.near.resize(static_cast<size_t>(grid.rows) * words_per_row);
    const size_t count = mark_near_plane(xs, ys, zs, n, plane, threshold, grid.flags.data());
    Word* near = grid.near.data();
    for (int gr = 0; gr < grid.rows; ++gr) {
        pack_flags(grid.flags.data() + static_cast<size_t>(gr) * grid.cols, grid.cols,
                   near + static_cast<size_t>(gr) * words_per_row);
    }

    pixels.resize(count);
    points.resize(count);
    cv::Point* pixel_out = pixels.data();
    Eigen::Vector3f* point_out = points.data();
    const bool row_in_x = order == PixelOrder::row_in_x;
    const int step = grid.step;
    for (int gr = 0; gr < grid.rows; ++gr) {
        const size_t row_begin = static_cast<size_t>(gr) * grid.cols;
        const int r = gr * step;
        for (int w = 0; w < words_per_row; ++w) {
            Word bits = near[static_cast<size_t>(gr) * words_per_row + w];
            while (bits != 0) {
                const int j = w * kBits + __builtin_ctzll(bits);
                bits &= bits - 1;
                const size_t i = row_begin + j;
                const int c = j * step;
                *pixel_out++ = row_in_x ? cv::Point(r, c) : cv::Point(c, r);
                *point_out++ = Eigen::Vector3f(xs[i], ys[i], zs[i]);
            }
        }
    }
    return count;
}

}  // namespace geom
