// Drawing of the measured box into the depth view.
#include "box_measure/box_measurer.h"

bool BoxMeasurer::draw_box_result() { return false; }
