// Ascending sort of a list of floats, by their bit patterns where that is
// the same order.
#pragma once

#include <vector>

namespace geom {

// values sorted ascending: the very list std::sort(values.begin(),
// values.end()) leaves.
//
// When every value is +0, positive or +infinity (sign bit clear, not a
// number excluded), a float's bit pattern read as an unsigned integer grows
// with the float, and two such floats are equal only when their bits are:
// a stable radix sort on the patterns (up to three passes of 11 bits) yields
// the same sequence as any comparison sort. Any other list (a negative
// value, -0 or not a number) goes to std::sort.
void sort_ascending(std::vector<float>& values);
// The same, with the radix passes' second list in spare, which a caller that
// sorts frame after frame keeps so that it is not allocated anew per call.
void sort_ascending(std::vector<float>& values, std::vector<float>& spare);

}  // namespace geom
