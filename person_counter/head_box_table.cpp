// The frame's head boxes: novelty tests, merging, insertion, candidate removal
// and the marker border.
#include <algorithm>
#include <cstdlib>

#include "person_counter/frame_geometry.h"
#include "person_counter/interface_impl.h"

namespace {

using frame_geometry::area;
using frame_geometry::in_side_band;

// Candidates strictly inside the widened box leave the queue.
void remove_candidates(zrc* list, int from, int count, int r0, int r1, int c0, int c1) {
    // Candidates before the cursor are left alone. The bounds are strict, and removal sets z to 0
    // in place.
    for (int i = std::max(from, 0); i < count; ++i) {
        if (list[i].row > r0 && list[i].row < r1 && list[i].col > c0 && list[i].col < c1) {
            list[i].z = 0;
        }
    }
}

}  // namespace

bool InterfaceImpl::orgrectisnew(Rect rect, int /*z*/, int& row, int /*col*/) {
    const int rect_area = area(rect);
    // The first earlier box that overlaps enough decides; boxes cleared to zero size have no
    // overlap and never match.
    for (int i = 0; i < head_rect_count; ++i) {
        HeadRect& found = head_rects[i];
        int inter = 0;
        int outer = 0;
        IOU_fun(found.rect, rect, inter, outer);
        // When an earlier box mostly covers this one, it is not new. The earlier centre row moves
        // halfway to this one in the side bands, and nearby candidates leave the queue.
        if (inter > profile::kCoveredShare * rect_area) {
            if (in_side_band(found.center_col)) found.center_row = (found.center_row + row) / 2;
            del_zrcpoints_inrect(rect);
            return false;
        }
        // When this box covers more than half of an earlier box, that box is cleared. In the side
        // bands this centre row also moves halfway towards it.
        if (inter > area(found.rect) / 2) {
            found.rect = Rect{0, 0, 0, 0};
            if (in_side_band(found.center_col)) row = (row + found.center_row) / 2;
            return true;
        }
    }
    return true;
}

bool InterfaceImpl::insertrectpara(int row, int col, int z, Rect rect) {
    finerectisnew(rect, z, row, col);
    insertrect(rect, row, col, z);
    // Runs even when insertrect refuses a full table.
    del_zrcpoints_inrect(rect);
    return true;
}

bool InterfaceImpl::finerectisnew(Rect rect, int& z, int& row, int& col) {
    for (int i = 0; i < head_rect_count; ++i) {
        HeadRect& earlier = head_rects[i];
        const Rect before = earlier.rect;
        const int a = area(before);
        if (a <= 0) continue;
        int inter = 0;
        int outer = 0;
        IOU_fun(before, rect, inter, outer);
        // Only the first earlier box covered beyond kReplacedShare is merged, and it is cleared
        // either way.
        if (inter <= profile::kReplacedShare * a) continue;

        earlier.rect = Rect{0, 0, 0, 0};
        const bool tall = before.height > 2 * before.width;
        // The new box keeps its own centre and depth when the earlier box was tall with a distant
        // centre row, or when both depths lie within kSameHeadDepth. Otherwise it takes the
        // earlier column and depth, and its row is averaged in the side bands or when it is much
        // larger than a narrow earlier box.
        if (tall && std::abs(row - earlier.center_row) > profile::kTallOffsetShare * rect.height) {
            return true;
        }
        if (std::abs(earlier.depth - z) < profile::kSameHeadDepth) return true;
        const bool much_larger = area(rect) > profile::kMuchLargerShare * a &&
                                 before.width < profile::kReplacedBoxWidthLimit;
        if (in_side_band(earlier.center_col) || much_larger) {
            row = (row + earlier.center_row) / 2;
        } else {
            row = earlier.center_row;
        }
        col = earlier.center_col;
        z = earlier.depth;
        return true;
    }
    return true;
}

bool InterfaceImpl::insertrect(Rect rect, int row, int col, int z) {
    // A full table drops the box; insertrectpara ignores the false.
    if (head_rect_count >= profile::kHeadRectsStored) return false;
    HeadRect& entry = head_rects[head_rect_count];
    entry.rect = rect;
    entry.center_row = row;
    entry.center_col = col;
    entry.depth = z;
    head_rect_count += 1;
    return true;
}

bool InterfaceImpl::set_bar(Rect rect, unsigned short* depth) {
    // Example: row 50, height 60 and width 40 give q = 15 and border rows 35 and 125, with each
    // edge two pixels thick.
    const int q = std::max(rect.width, rect.height) / 4;
    const int top = std::max(rect.row - q, 1);
    const int bottom = std::min(rect.row + rect.height + q, profile::kSetBarBottomClip);
    const int left = rect.col;
    const int right = rect.col + rect.width;
    auto mark = [depth](int r, int c) {
        if (frame_geometry::inside_image(r, c)) depth[r * profile::kWidth + c] = profile::kMarker;
    };
    for (int c = std::max(left, 0); c < std::min(right, profile::kWidth); ++c) {
        for (int r : {top, top + 1, bottom - 1, bottom}) mark(r, c);
    }
    for (int r = std::max(top, 0); r < std::min(bottom, profile::kHeight); ++r) {
        for (int c : {left, left + 1, right - 1, right}) mark(r, c);
    }
    return true;
}

bool InterfaceImpl::del_zrcpoints_inrect(Rect rect) {
    // The window extends a sixth of the height above and below and a fixed margin sideways. A
    // window reaching into the top or bottom band opens to kDelTopOpen or kDelBottomOpen.
    const int a = rect.height / 6;
    int r0 = rect.row - a;
    if (r0 < profile::kDelTopBand) r0 = profile::kDelTopOpen;
    int r1 = rect.row + rect.height + a;
    if (r1 > profile::kDelBottomBand) r1 = profile::kDelBottomOpen;
    const int c0 = rect.col - profile::kCandidateColumnMargin;
    const int c1 = rect.col + rect.width + profile::kCandidateColumnMargin;
    remove_candidates(zrc_list, zrc_cursor, zrc_count, r0, r1, c0, c1);
    return true;
}

bool InterfaceImpl::del_zrcpoints_inbgrect(Rect rect) {
    // Wider than the head window: a fifth of the height above and below, and a quarter of the
    // width on each side.
    const int a = rect.height / 5;
    const int b = rect.width / 4;
    int r0 = rect.row - a;
    if (r0 < profile::kDelBgTopBand) r0 = profile::kDelTopOpen;
    int r1 = rect.row + rect.height + a;
    if (r1 > profile::kDelBgBottomBand) r1 = profile::kDelBottomOpen;
    remove_candidates(zrc_list, zrc_cursor, zrc_count, r0, r1, rect.col - b,
                      rect.col + rect.width + b);
    return true;
}
