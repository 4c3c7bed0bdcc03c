// The two points of a list that lie farthest apart, as the box measurer's
// corner search defines the distance.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace geom {

struct FarthestPair {
    int first = 0;   // index of the earlier point
    int second = 0;  // index of the later point
    float distance = 0.0f;
};

// Of all pairs (i < j), scanned i ascending and, within, j ascending, the
// first whose distance is the largest, where a pair's distance is
// cv::norm(points[i] - points[j]) (a square root in double) rounded to
// float. Fewer than two points, or only coincident ones, give (0, 0, 0):
// what the plain scan that replaces an earlier best only by a strictly
// greater distance leaves.
//
// Why it is exact and quicker: the float distance never falls as the exact
// squared distance grows, so the largest float distance is that of the
// largest squared distance, and the plain scan ends on the first pair that
// reaches it. The squared distances are whole numbers, found with integer
// arithmetic (in 32-bit vector lanes when every coordinate lies within
// +-16383, which keeps them below 2^31); one square root finds the largest
// distance, a bisection the smallest squared distance that rounds to it, and
// a second scan of the rows' largest squared distances the first row that
// reaches it, in which the first point that does is the pair's second.
FarthestPair farthest_pair(const std::vector<cv::Point>& points);

}  // namespace geom
