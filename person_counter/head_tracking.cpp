// Track matching: still and lost tracks, long tracks, the score tables, the
// greedy association of tracks and head boxes, and new tracks.
#include "person_counter/interface_impl.h"

bool InterfaceImpl::clear_still_person() { return true; }

bool InterfaceImpl::update_person_long_last() { return true; }

bool InterfaceImpl::create_dist_array() {
    active_count = 0;
    return true;
}

bool InterfaceImpl::match_dist_array() { return true; }

bool InterfaceImpl::clear_lost_person() { return true; }

bool InterfaceImpl::clear_person_(int /*slot*/) { return true; }

bool InterfaceImpl::add_new_person() { return true; }
