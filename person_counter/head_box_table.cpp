// The frame's head boxes: novelty tests, merging, insertion, candidate removal
// and the marker border.
#include "person_counter/interface_impl.h"

bool InterfaceImpl::orgrectisnew(Rect, int, int&, int) { return false; }
bool InterfaceImpl::insertrectpara(int, int, int, Rect) { return true; }
bool InterfaceImpl::finerectisnew(Rect, int&, int&, int&) { return true; }
bool InterfaceImpl::insertrect(Rect, int, int, int) { return false; }
bool InterfaceImpl::set_bar(Rect, unsigned short*) { return true; }
bool InterfaceImpl::del_zrcpoints_inrect(Rect) { return true; }
bool InterfaceImpl::del_zrcpoints_inbgrect(Rect) { return true; }
