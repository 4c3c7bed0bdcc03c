// The strongest gradient pixel across an edge, as the edge-line refit picks
// it at each point along a side.
#pragma once

#include <opencv2/core.hpp>

namespace geom {

// The samples are the 40 pixels (cvRound(s.x), cvRound(s.y)) of
// s = middle + j * normal and s = middle - j * normal, for j = 0 … 19, in
// that order (for each j the plus sample first; j = 0 gives one pixel twice).
// Of the samples with 0 <= x < cols - 1 and 0 <= y < rows - 1, the first
// whose value in gradient (CV_16SC1, read as unsigned 16-bit) is the largest
// and above 0 is returned; (0, 0) when no sample's value is above 0, and
// for an empty gradient or one of another type.
//
// Why the vector path is exact: it forms each sample with the same
// single-precision product and sum or difference as the plain loop, and
// rounds it with the processor's conversion in the current rounding mode,
// the very instruction cvRound uses. A sample outside the bounds reads as 0,
// which the plain loop's strictly-greater rule never takes either. Each
// value is then tied to its place in the sample order, (value << 6) |
// (63 - place), so that the largest key is the largest value at its earliest
// place: the sample the plain loop keeps.
cv::Point strongest_across(const cv::Mat& gradient, const cv::Point2f& middle,
                           const cv::Point2f& normal);

}  // namespace geom
