// Growing a coarse head box from a candidate by four straight scans.
#include "person_counter/interface_impl.h"

bool InterfaceImpl::get_new_rect(unsigned short* /*depth*/) { return false; }
bool InterfaceImpl::get_coarse_rect(int, int, int, Rect&, bool&, int&, int&, int&, int,
                                    unsigned short*) {
    return false;
}
