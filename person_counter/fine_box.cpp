// Turning a coarse head box into the fine box that joins the frame's boxes.
#include <algorithm>
#include <cstdlib>

#include "person_counter/frame_geometry.h"
#include "person_counter/interface_impl.h"

namespace {

using frame_geometry::area;
using frame_geometry::in_central_band;
using frame_geometry::in_side_band;

}  // namespace

bool InterfaceImpl::fine_rect(Rect rect, int z, int row, int col, unsigned short* depth) {
    // Clamping lets a centre row outside the image still index ground_z.
    const int floor_z = ground_z[frame_geometry::clamp_row(row)];
    int right = 0;
    int left = 0;
    // A sample counts when it is deeper than the head margin or within kColumnFloorGap of the
    // floor, whichever is nearer: z 1500, margin 300, floor 2600 and gap 400 give 1800.
    get_col(rect, std::min(z + profile::kColumnMargin, floor_z - profile::kColumnFloorGap), row,
            col, right, left, depth);
    if (profile::kFineColumnGate &&
        (col < profile::kFineGateFirst || col > profile::kFineGateLast)) {
        return false;
    }
    if (in_central_band(col) && rect.width < profile::kThinBoxWidth &&
        right - left < profile::kThinMeasuredWidth) {
        return false;
    }

    int top = 0;
    int bottom = 0;
    get_row(rect, std::min(z + profile::kRowMargin, floor_z - profile::kRowFloorGap), row, col,
            right, left, top, bottom, depth);
    // Widening uses the head margin without the floor cap that the two searches above apply.
    get_col_fine(rect, z + profile::kColumnMargin, row, col, right, left, top, bottom, depth);

    const Rect fine{top, left, right - left - 1, bottom - top - 1};
    if (in_side_band(col) && fine.height > profile::kFineMaxHeightSide) return false;
    if (profile::kFineHeightCap && fine.height > profile::kFineMaxHeight) return false;
    // A background box is dropped, and isbackgndrect has already removed the candidates around it.
    if (isbackgndrect(fine, row, col)) return false;

    // The flag belongs to the entry that insertrect fills next; the table keeps
    // one entry beyond the boxes it stores, so a full table still has it.
    if (head_rect_count >= 0 && head_rect_count < profile::kHeadRectTable) {
        // Set before insertion, because insertrect fills this entry without touching narrowed.
        head_rects[head_rect_count].narrowed = profile::kNarrowedShare * rect.width > fine.width &&
                                               rect.width < profile::kNarrowedCoarseWidth;
    }
    return insertrectpara(row, col, z, fine);
}

bool InterfaceImpl::isbackgndrect(Rect fine, int row, int col) {
    const int a = area(fine);
    int inter = 0;
    int outer = 0;
    // Only tracks with at least kLeastTrackBoxes boxes and a latest centre in a side band are
    // checked. Enough overlap with such a track's latest box returns false at once.
    for (const PersonTrack& track : persons_tract) {
        if (static_cast<int>(track.rects.size()) < profile::kLeastTrackBoxes ||
            track.center_cols.empty()) {
            continue;
        }
        if (!in_side_band(track.center_cols.back())) continue;
        IOU_fun(fine, track.rects.back(), inter, outer);
        // A tracked person, not background.
        if (inter > profile::kTrackCoverShare * a) return false;
    }

    // Both centres must lie within kBackgroundCentreOffset, and the overlap must exceed
    // kBackgroundShare of this box's area.
    auto repeats = [&](const Rect& remembered, int remembered_row, int remembered_col) {
        if (std::abs(row - remembered_row) >= profile::kBackgroundCentreOffset) return false;
        if (std::abs(col - remembered_col) >= profile::kBackgroundCentreOffset) return false;
        IOU_fun(remembered, fine, inter, outer);
        return inter > profile::kBackgroundShare * a;
    };
    if (col < profile::kCentralFirst && repeats(bgrect_left, bgrect_left_row, bgrect_left_col)) {
        // The memory moves to this box, so background that drifts a little between frames keeps
        // matching; central boxes are never background here.
        bgrect_left = fine;
        bgrect_left_row = row;
        bgrect_left_col = col;
        del_zrcpoints_inbgrect(fine);
        return true;
    }
    if (col > profile::kCentralLast && repeats(bgrect_right, bgrect_right_row, bgrect_right_col)) {
        bgrect_right = fine;
        bgrect_right_row = row;
        bgrect_right_col = col;
        del_zrcpoints_inbgrect(fine);
        return true;
    }
    return false;
}
