// Growing a coarse head box from a candidate by four straight scans.
#include <cstdlib>

#include "person_counter/frame_geometry.h"
#include "person_counter/interface_impl.h"

namespace {

using frame_geometry::sample;

// How a column scan ended: kNone when the bound ran out, kNear on the marker or on too many nearer
// samples, kFar on too many deeper ones.
enum class Stop { kNone, kNear, kFar };

// Depths taken as the seed's head: lo and hi are the seed depth minus and plus the profile
// margins, and depth grows away from the camera.
struct DepthBand {
    int lo;
    int hi;
    bool near(unsigned short v) const { return v < lo; }
    bool far(unsigned short v) const { return v > hi; }
};

// Vertical scan in column `col` from `start` by `step` while `more(r)` holds;
// returns the row where it stopped, or `fallback`.
template <typename More>
int scan_rows(const unsigned short* depth, DepthBand band, int start, int step, int col, More more,
              int fallback) {
    // Nearer and deeper samples are counted over the whole scan, not in runs, and the marker ends
    // the scan at once only when it also lies below the band.
    int near = 0;
    int far = 0;
    for (int r = start; more(r); r += step) {
        const unsigned short v = sample(depth, r, col);
        if (band.near(v)) {
            ++near;
            if (near > profile::kNearStops || v == profile::kMarker) return r;
        } else if (band.far(v)) {
            ++far;
            if (far > profile::kFarStops) return r;
        }
    }
    return fallback;
}

// Horizontal scan in row `row`; on the marker the edge is pulled towards the
// seed by the shrink factor, so that neighbouring heads do not share a border.
template <typename More>
int scan_cols(const unsigned short* depth, DepthBand band, int start, int step, int row,
              int seed_col, double shrink, More more, int fallback, Stop& stop) {
    // Unlike the row scan, the marker is tested before the band. Example: seed column 100, marker
    // at 140 and shrink 0.5 give 120; a marker at 60 with 0.75 gives 100 - 30 = 70.
    int near = 0;
    int far = 0;
    stop = Stop::kNone;
    for (int c = start; more(c); c += step) {
        const unsigned short v = sample(depth, row, c);
        if (v == profile::kMarker) {
            stop = Stop::kNear;
            return static_cast<int>(seed_col + (c - seed_col) * shrink);
        }
        if (band.near(v)) {
            if (++near > profile::kNearStops) {
                stop = Stop::kNear;
                return c;
            }
        } else if (band.far(v)) {
            if (++far > profile::kFarStops) {
                stop = Stop::kFar;
                return c;
            }
        }
    }
    return fallback;
}

}  // namespace

bool InterfaceImpl::get_new_rect(unsigned short* depth) {
    if (zrc_cursor < 0 || zrc_cursor >= zrc_count) return false;
    const zrc seed = zrc_list[zrc_cursor];
    int z = seed.z;
    int row = seed.row;
    int col = seed.col;
    // Seeds beyond the capacity go unrecorded, but the box is still grown.
    if (seed_count < profile::kSeedCapacity) seed_points[seed_count++] = Seed{row, col};

    Rect rect{0, 0, 0, 0};
    bool recenter = false;
    int new_z = z;
    int new_row = row;
    int new_col = col;
    // A second pass reruns the scans from the first pass's centre and depth. It runs only when the
    // first pass asked to recentre and the centre moved by kRecentreStop or more in row or column.
    for (int pass = 0; pass < 2; ++pass) {
        if (!get_coarse_rect(z, row, col, rect, recenter, new_z, new_row, new_col, pass, depth)) {
            return false;
        }
        const bool settled = std::abs(row - new_row) < profile::kRecentreStop &&
                             std::abs(col - new_col) < profile::kRecentreStop;
        if (settled || !recenter) break;
        z = new_z;
        row = new_row;
        col = new_col;
    }
    // The last pass's centre replaces the seed, so the fine box is built around the scanned
    // midpoint.
    z = new_z;
    row = new_row;
    col = new_col;

    if (!orgrectisnew(rect, z, row, col)) return false;
    if (!fine_rect(rect, z, row, col, depth)) return false;
#if defined(PERSON_COUNTER_CONSOLE)
    draw_rect(rect, 0, 2, row, col, 4);
#endif
    // The marker border written into the frame stops later scans of this frame at this box.
    set_bar(rect, depth);
    return true;
}

bool InterfaceImpl::get_coarse_rect(int z, int row, int col, Rect& rect, bool& recenter, int& new_z,
                                    int& new_row, int& new_col, int pass, unsigned short* depth) {
    // A seed outside the image has nothing to scan.
    if (!frame_geometry::inside_image(row, col)) return false;
    const DepthBand band{z - profile::kNearMargin, z + profile::kFarMargin};

    const int bottom = scan_rows(
        depth, band, row, profile::kScanStep, col,
        [](int r) { return r < profile::kCoarseBottomBound; }, profile::kCoarseBottomDefault);
    const int top = scan_rows(
        depth, band, row - profile::kUpwardOffset, -profile::kScanStep, col,
        [](int r) { return r > 0; }, 0);
    if (bottom - top < profile::kLeastHeight) return false;

    const double shrink =
        (col >= profile::kShrinkInnerFirst && col <= profile::kShrinkInnerLast) ? 0.5 : 0.75;
    Stop right_stop = Stop::kNone;
    Stop left_stop = Stop::kNone;
    const int right = scan_cols(
        depth, band, col, profile::kScanStep, row, col, shrink,
        [](int c) { return c < profile::kCoarseRightBound; }, profile::kCoarseRightDefault,
        right_stop);
    const int left = scan_cols(
        depth, band, col - profile::kUpwardOffset, -profile::kScanStep, row, col, shrink,
        [](int c) { return c > 0; }, 0, left_stop);

    // Example: top 40 and bottom 100 give centre row 70 and height 59.
    new_row = (top + bottom) / 2;
    new_col = (left + right) / 2;
    rect = Rect{top, left, right - left - 1, bottom - top - 1};

    const int w = right - left;
    const int h = bottom - top;
    // A near stop on either side needs a wider box, and a box wholly in the central columns passes
    // only on pass 1. A false here ends get_new_rect, so pass 0 drops the candidate.
    if (right_stop == Stop::kNear || left_stop == Stop::kNear) {
        if (w < profile::kCoarseMinWidthNearStop) return false;
        const bool central = left >= profile::kCentralFirst && right <= profile::kCentralLast;
        if (central && pass != 1) return false;
    }
    if (w < profile::kLeastWidth) return false;
    // Pass 1 is stricter: width 50 with height 115 passes 2.5 * 50 = 125 on pass 0 but fails 2.2 *
    // 50 = 110.
    if (pass == 0 && (w > 2.5 * h || h > 2.5 * w)) return false;
    if (pass == 1 && (w > 2.25 * h || h > 2.2 * w)) return false;

    if (right_stop == Stop::kFar && left_stop == Stop::kFar) {
        recenter = true;
        const int centre = sample(depth, frame_geometry::clamp_row(new_row), new_col);
        // The centre's depth replaces z unless it differs from z by kRecentreDepthJump or more.
        new_z = std::abs(centre - z) < profile::kRecentreDepthJump ? centre : z;
    } else {
        recenter = false;
        new_z = z;
    }
    return true;
}
