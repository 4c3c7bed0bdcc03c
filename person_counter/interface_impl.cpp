// Construction of the counter and of its track records.
#include "person_counter/interface_impl.h"

#include <algorithm>

// Each sequence is built with kTrackCapacity zeroed entries to reserve its room; the InterfaceImpl
// constructor then clears them, so a new track begins empty.
InterfaceImpl::PersonTrack::PersonTrack()
    : rects(profile::kTrackCapacity, Rect{0, 0, 0, 0}),
      center_rows(profile::kTrackCapacity, 0),
      center_cols(profile::kTrackCapacity, 0),
      depths(profile::kTrackCapacity, 0),
      lost_frames(0),
      matched(false),
      counted(false),
      direction(0),
      line_ratio(profile::kLineRatioStart) {}

// Members go in reverse order: depths, center_cols, center_rows, rects.
InterfaceImpl::PersonTrack::~PersonTrack() {}

// The background boxes begin as 1x1 boxes at the origin until clear_still_person records a still
// track at a side border.
InterfaceImpl::InterfaceImpl()
    : reserved_a(0),
#if defined(PERSON_COUNTER_CONSOLE)
      canvas(profile::kHeight, profile::kWidth, CV_8UC1, cv::Scalar(0)),
      drawn_frames(0),
#endif
      frame_mark(0),
      total_in(0),
      total_out(0),
      seed_points{},
      seed_count(0),
      head_rects{},
      head_rect_count(0),
      bgrect_left{0, 0, 1, 1},
      bgrect_left_row(0),
      bgrect_left_col(0),
      bgrect_right{0, 0, 1, 1},
      bgrect_right_row(0),
      bgrect_right_col(0),
      spare_a(0.0),
      spare_b(0.0),
      count_in(0),
      count_out(0),
      active_list{},
      active_count(0),
      zrc_cursor(0),
      zrc_count(0),
      zrc_list{},
      ground_samples{},
      ground_sample_count(0),
      overlap_array{},
      dist_array{},
      spare_flag(false),
      spare_count(0) {
    // Every row starts at kGroundStart, which serves as the floor for candidate tests until
    // update_ground_z has enough samples.
    std::fill(std::begin(ground_z), std::end(ground_z), profile::kGroundStart);
    // An empty rects sequence marks a free slot for add_new_person and create_dist_array; without
    // this loop every slot would look active, holding kTrackCapacity boxes.
    for (PersonTrack& track : persons_tract) {
        // The room for 300 entries stays; only the entries go.
        track.rects.clear();
        track.center_rows.clear();
        track.center_cols.clear();
        track.depths.clear();
        track.lost_frames = 0;
        track.matched = false;
        track.counted = false;
        // line_ratio keeps the kLineRatioStart value set by the PersonTrack constructor.
        track.direction = 0;
    }
}
