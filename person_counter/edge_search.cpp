// Edge searches of the fine box: columns on nine rows, rows against floor and
// steep steps, and the widening on the rows that the row search added.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "person_counter/frame_geometry.h"
#include "person_counter/interface_impl.h"

namespace {

using frame_geometry::perspective_factor;
using frame_geometry::sample;

bool row_inside(int r) { return r >= 0 && r < profile::kHeight; }

// First column from `col` rightwards (step 2, below `limit`) deeper than t.
int first_deep_right(const unsigned short* depth, int r, int col, int limit, int t) {
    // Returns limit, not the clipped image edge, when no sample is deeper.
    for (int c = std::max(col, 0); c < std::min(limit, profile::kWidth); c += profile::kStep) {
        if (sample(depth, r, c) > t) return c;
    }
    return limit;
}

// First column from `col` leftwards (step 2, above `limit`) deeper than t.
int first_deep_left(const unsigned short* depth, int r, int col, int limit, int t) {
    for (int c = std::min(col, profile::kLastCol); c > std::max(limit, -1); c -= profile::kStep) {
        if (sample(depth, r, c) > t) return c;
    }
    return limit;
}

}  // namespace

bool InterfaceImpl::get_col(Rect rect, int threshold, int row, int col, int& right, int& left,
                            unsigned short* depth) {
    // Nine rows across the box: height 70 gives s = 10, so the seed row, rows 10, 20 and 30 above
    // and below it, and the rows two above and two below.
    const int s = rect.height / 7;
    const int rows[profile::kMeasuringRows] = {row,         row + s,     row - s,
                                               row + 2 * s, row - 2 * s, row + 3 * s,
                                               row - 3 * s, row - 2,     row + 2};
    const int half = static_cast<int>(rect.width * 0.5);

    const int right_limit = std::min(rect.col + rect.width + half, profile::kColSearchRight);
    int values[profile::kMeasuringRows];
    // Rows outside the image give 0 on the right and kColLeftNeutral on the left, without reading
    // the frame.
    for (int i = 0; i < profile::kMeasuringRows; ++i) {
        values[i] =
            row_inside(rows[i]) ? first_deep_right(depth, rows[i], col, right_limit, threshold) : 0;
    }
    // A fixed rank of the sorted edges sets the edge, not the extreme, so a few far-reaching rows
    // do not decide it. The max with the coarse edge means the box only widens.
    std::sort(values, values + profile::kMeasuringRows);
    right = std::max(values[profile::kRightRank], rect.col + rect.width);

    const int left_limit = std::max(rect.col - half, profile::kColSearchLeft);
    for (int i = 0; i < profile::kMeasuringRows; ++i) {
        values[i] = row_inside(rows[i])
                        ? first_deep_left(depth, rows[i], col, left_limit, threshold)
                        : profile::kColLeftNeutral;
    }
    std::sort(values, values + profile::kMeasuringRows);
    left = std::min(values[profile::kLeftRank], rect.col);
    return true;
}

bool InterfaceImpl::get_row(Rect rect, int threshold, int& /*row*/, int& /*col*/, int right,
                            int left, int& top, int& bottom, unsigned short* depth) {
    // An eighth of the width is trimmed on each side: left 20 and right 100 give columns 30 to 90,
    // clip permitting. If that span is narrower than the coarse box, the coarse columns are used
    // instead.
    const int e = (right - left) / 8;
    int x0 = std::max(left + e, 0);
    int x1 = std::min(right - e, profile::kRowSearchColClip);
    if (x1 - x0 < rect.width) {
        x0 = rect.col;
        x1 = rect.col + rect.width;
    }
    // n is the span width, while samples are read every kStep columns, so the shares below are of
    // the span. With n = 60 the search ends when deep plus steep exceeds 12, or when steep exceeds
    // 3.
    const int n = x1 - x0;
    // Only columns inside the image are read.
    const int first = std::max(x0, 0);
    const int last = std::min(x1, profile::kWidth);

#if defined(PERSON_COUNTER_CONSOLE)
    const int focal_y = fy;
    const int principal_row = cy;
#else
    const int focal_y = profile::kLibraryFy;
    const int principal_row = profile::kLibraryCy;
#endif

    // True when row r, compared with its partner row, shows floor or steep steps.
    auto ends_search = [&](int r, int partner) {
        if (!row_inside(r) || !row_inside(partner)) return false;
        // k rises below the principal row, so a smaller depth step counts as steep there; the
        // 64-bit product keeps step times k from overflowing.
        const int k = perspective_factor(r, focal_y, principal_row);
        int deep = 0;
        int steep = 0;
        for (int x = first; x < last; x += profile::kStep) {
            const int v = sample(depth, r, x);
            const int u = sample(depth, partner, x);
            if (v > threshold || u > threshold) {
                ++deep;
            } else if (static_cast<std::int64_t>(std::abs(u - v)) * k > profile::kSteepProduct) {
                ++steep;
            }
        }
        return deep + steep > (4 * n) / 20 || steep > n / 20;
    };

    // These defaults are kept only when a loop below does not run. Each step moves the edge to the
    // row tested, and a hit moves it on to the partner row.
    top = std::max(rect.row, 1);
    bottom = std::min(rect.row + rect.height, profile::kRowSearchBottomClip);

    for (int r = rect.row + rect.height + profile::kPartnerOffset; r < profile::kRowSearchDownBound;
         r += profile::kStep) {
        bottom = r;
        if (ends_search(r, r + profile::kPartnerOffset)) {
            bottom = r + profile::kPartnerOffset;
            break;
        }
    }
    for (int r = rect.row - profile::kPartnerOffset; r > profile::kTopRowLimit;
         r -= profile::kStep) {
        top = r;
        if (ends_search(r, r - profile::kPartnerOffset)) {
            top = r - profile::kPartnerOffset;
            break;
        }
    }
    return true;
}

bool InterfaceImpl::get_col_fine(Rect rect, int threshold, int /*row*/, int col, int& right,
                                 int& left, int top, int bottom, unsigned short* depth) {
    const int e = (right - left) / 7;

    // Edges only move outwards, and a row with nothing deeper than threshold widens to the limit.
    // Limits follow the current edges, so the top call starts from the bottom call's result.
    auto widen_on = [&](int r1, int r2) {
        const int right_limit = std::min(right + e, profile::kColSearchRight);
        const int left_limit = std::max(left - e, profile::kColSearchLeft);
        int widest_right = right;
        int widest_left = left;
        for (int r : {r1, r2}) {
            if (!row_inside(r)) continue;
            widest_right =
                std::max(widest_right, first_deep_right(depth, r, col, right_limit, threshold));
            widest_left =
                std::min(widest_left, first_deep_left(depth, r, col, left_limit, threshold));
        }
        right = widest_right;
        left = widest_left;
    };

    const int rect_bottom = rect.row + rect.height;
    // With rect.row 40 and height 60, bottom 130 exceeds 100 + 20, so f = 10 and rows 120 and 110
    // are searched.
    if (bottom > rect_bottom + rect.height / 3) {
        const int f = (bottom - rect_bottom) / 3;
        widen_on(bottom - f, bottom - 2 * f);
    }
    if (top + rect.height / 3 < rect.row) {
        const int f = (rect.row - top) / 3;
        widen_on(top + f, top + 2 * f);
    }
    return true;
}
