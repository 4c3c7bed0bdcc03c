// The floor level in a sorted ring: the middle of the first flat run (less
// than 20 mm over a tenth of the list) found searching down from 98 % of it.
#include <iostream>

#include "box_measure/box_measurer.h"

namespace {

constexpr float kFlatSpanMm = 20.0f;

}  // namespace

bool BoxMeasurer::select_qualifying_height(const std::vector<float>& dists, float* height_out) {
    const int a = static_cast<int>(dists.size());
    const int lo = static_cast<int>(a * 0.85);
    const int hi = static_cast<int>(a * 0.98);  // below a for any non-empty list
    for (int i = hi; i > lo; --i) {
        const float top = dists[i];
        for (int j = i; j > a / 2; --j) {
            const float g = top - dists[j];
            if (g < kFlatSpanMm) {
                if (i - j > a / 10) {
                    if (height_out != nullptr) *height_out = dists[(i + j) / 2] + plane.d;
                    return true;
                }
            } else if (i - j > a / 4) {
                std::cout << " this is no qualifying height ;" << std::endl;
                break;
            }
        }
    }
    return false;
}
