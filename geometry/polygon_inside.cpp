#include "geometry/polygon_inside.h"

#include <algorithm>
#include <utility>

namespace geom {
namespace {

// Smallest integer x with x * den >= num, for den > 0.
long long ceil_div(long long num, long long den) {
    long long q = num / den;
    if (q * den < num) ++q;
    return q;
}

using Edge = PolygonMapBuffers::Edge;

}  // namespace

// The per-pixel test walks every edge (v0, v): it reports 0 when the point is
// a vertex, lies on a horizontal edge, or lies on a crossing edge; otherwise
// it counts the edges that cross the point's row strictly to its right. Per
// row those conditions are intervals of x: each crossing edge counts left of
// one end, and the row is filled span by span between the sorted ends, so
// each row costs one pass over the edges that reach it and one fill: an edge
// can cross or touch only the rows between its two ends, so the rows are
// swept with a list of active edges, as a scanline fill does.
void polygon_test_map(const std::vector<cv::Point>& polygon, int rows, int cols, cv::Mat& inside,
                      int row_step) {
    PolygonMapBuffers buffers;
    polygon_test_map(polygon, rows, cols, inside, row_step, buffers);
}

void polygon_test_map(const std::vector<cv::Point>& polygon, int rows, int cols, cv::Mat& inside,
                      int row_step, PolygonMapBuffers& buffers) {
    inside.create(rows, cols, CV_8SC1);
    for (int i = 0; i < inside.rows; ++i) {  // the library's setTo allocates for its scalar
        int8_t* row = inside.ptr<int8_t>(i);
        std::fill(row, row + inside.cols, int8_t{-1});
    }
    const int total = static_cast<int>(polygon.size());
    if (total == 0 || rows <= 0 || cols <= 0) return;

    std::vector<Edge>& edges = buffers.edges;
    edges.clear();
    edges.reserve(polygon.size());
    for (int i = 0; i < total; ++i) {
        const cv::Point v0 = polygon[(i + total - 1) % total];
        const cv::Point v = polygon[i];
        edges.push_back({v0, v, std::min(v0.y, v.y), std::max(v0.y, v.y)});
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.first_row < b.first_row; });
    std::vector<const Edge*>& active = buffers.active;
    active.clear();
    active.reserve(edges.size());
    size_t next_edge = 0;

    // Per row: where each crossing edge stops counting, and the stretches of
    // the row that lie on the outline.
    // An edge adds at most one of each per row.
    std::vector<int>& ends = buffers.ends;
    std::vector<std::pair<long long, long long>>& outline = buffers.outline;
    ends.reserve(edges.size());
    outline.reserve(edges.size());
    const long long step = std::max(row_step, 1);
    for (int i = 0; i < rows; ++i) {
        const long long y = i * step;
        while (next_edge < edges.size() && edges[next_edge].first_row <= y)
            active.push_back(&edges[next_edge++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const Edge* e) { return e->last_row < y; }),
                     active.end());
        ends.clear();
        outline.clear();
        for (const Edge* e : active) {
            const cv::Point v0 = e->v0;
            const cv::Point v = e->v;
            const bool crossing = !((v0.y <= y && v.y <= y) || (v0.y > y && v.y > y));
            if (!crossing) {
                if (v.y == y) {
                    if (v0.y == y)
                        outline.emplace_back(std::min(v0.x, v.x), std::max(v0.x, v.x));
                    else
                        outline.emplace_back(v.x, v.x);
                }
                continue;
            }
            // dist(x) = (y - v0.y)(v.x - v0.x) - (x - v0.x)(v.y - v0.y), sign
            // turned so that the edge counts where dist > 0: x * |dy| < lim.
            const long long dy = static_cast<long long>(v.y) - v0.y;
            const long long a = (static_cast<long long>(y) - v0.y) * (v.x - v0.x);
            long long lim;  // (x - v0.x) * |dy| compared with lim
            long long ady;
            if (dy > 0) {
                lim = a;
                ady = dy;
            } else {
                lim = -a;
                ady = -dy;
            }
            // Counted for x - v0.x < lim / ady; on the outline where equal.
            const long long first_not_counted = v0.x + ceil_div(lim, ady);
            if (lim % ady == 0) outline.emplace_back(first_not_counted, first_not_counted);
            const long long end = std::min<long long>(first_not_counted, cols);
            if (end > 0) ends.push_back(static_cast<int>(end));
        }

        // An edge counts for every x left of its end, so the number of edges
        // counting at x drops by one at each end: the row is a run of spans
        // of alternating parity, odd meaning inside.
        std::sort(ends.begin(), ends.end());
        int8_t* out = inside.ptr<int8_t>(i);
        size_t counting = ends.size();
        int x = 0;
        for (const int end : ends) {
            std::fill(out + x, out + end, static_cast<int8_t>((counting & 1) ? 1 : -1));
            x = end;
            --counting;
        }
        std::fill(out + x, out + cols, int8_t{-1});
        for (const auto& span : outline) {
            const long long x0 = std::max<long long>(span.first, 0);
            const long long x1 = std::min<long long>(span.second, cols - 1);
            if (x0 <= x1) std::fill(out + x0, out + x1 + 1, int8_t{0});
        }
    }
}

}  // namespace geom
