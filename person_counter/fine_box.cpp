// Turning a coarse head box into the fine box that joins the frame's boxes.
#include "person_counter/interface_impl.h"

bool InterfaceImpl::fine_rect(Rect, int, int, int, unsigned short*) { return false; }
bool InterfaceImpl::isbackgndrect(Rect, int, int) { return false; }
