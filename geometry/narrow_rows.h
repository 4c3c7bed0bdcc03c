// Inner rows of the frame preparation in 16-bit vector lanes, for rows whose
// five-row window holds only samples below 2048 mm: the common case of a
// camera a metre or so above the floor. Internal to geometry/: the frame
// preparation (prepared_frame.cpp) asks row by row and otherwise runs the
// general rows of geometry/depth_rows.h, which give the same values. It
// exists only where the hand-written AVX2 paths do (pixel_loops.h).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/pixel_loops.h"

#if GEOM_AVX2_PATHS
namespace geom {

class NarrowRows {
public:
    // Every sample of a narrow row's window lies below this.
    static constexpr uint16_t kSampleLimit = 2048;
    // The narrowest frame narrow rows take.
    static constexpr int kMinWidth = 32;

    // For a width x height frame that stays alive and unchanged while this
    // object is used.
    NarrowRows(const uint16_t* depth, int width, int height);

    // Whether row y (0 < y < height - 1) can be a narrow row: the processor
    // has AVX2, the frame is wide enough and every sample of rows y - 2 ..
    // y + 2 lies below kSampleLimit. Rows are asked in increasing order.
    bool covers(int y);

    // Row y of the gradient and of the spike-filtered frame, as
    // rows::vertical_kernels<true>, rows::gradient_across and
    // rows::spike_from_columns(.., 3, ..) give them; lowest and highest take
    // in the filtered row's samples. Only for a row that covers() admits.
    void inner_row(int y, int16_t* gradient, uint16_t* filtered, uint16_t& lowest,
                   uint16_t& highest);

private:
    const uint16_t* row(int y) const;
    const int16_t* across(int y);

    const uint16_t* depth_;
    int width_, height_;
    bool usable_;
    std::vector<uint16_t> row_highest_;  // largest sample of each row measured so far
    int rows_measured_ = 0;
    // The horizontal smoothing of the last five rows used, slot y % 5.
    std::vector<int16_t> across_;
    int across_row_[5] = {-1, -1, -1, -1, -1};
    // Two rows: the (1 4 6 4 1) sums down the window (valid from index -2 to
    // width + 1) and the middle three rows' sums (valid from -1 to width).
    std::vector<int16_t> scratch_;
};

}  // namespace geom
#endif
