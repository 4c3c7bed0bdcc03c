// Console profile: the canvas and colour views of what the counter sees.
#include "person_counter/interface_impl.h"

#if defined(PERSON_COUNTER_CONSOLE)

bool InterfaceImpl::draw_rects() { return true; }

bool InterfaceImpl::draw_zrc_points() { return true; }

bool InterfaceImpl::draw_tracks() { return true; }

bool InterfaceImpl::draw_track_line(int /*slot*/, int /*boxes*/) { return true; }

bool InterfaceImpl::draw_depth_view(unsigned short* /*depth*/) { return true; }

bool InterfaceImpl::draw_count_view() { return true; }

#endif
