#include "geometry/mask_morphology.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace geom {
namespace {

struct Min {
    uint8_t operator()(uint8_t a, uint8_t b) const { return a < b ? a : b; }
};
struct Max {
    uint8_t operator()(uint8_t a, uint8_t b) const { return a < b ? b : a; }
};

// One 3x3 erosion (Min) or dilation (Max) of src into dst: across each row
// into `across` (continuous, cols per row), then down each column. A pixel
// beyond the image is the identity of the step, so it is simply left out.
template <class Op>
void square_step(const uint8_t* src, size_t src_step, uint8_t* dst, size_t dst_step, int rows,
                 int cols, uint8_t* across) {
    const Op op;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<size_t>(r) * src_step;
        uint8_t* out = across + static_cast<size_t>(r) * cols;
        if (cols == 1) {
            out[0] = in[0];
            continue;
        }
        out[0] = op(in[0], in[1]);
        for (int c = 1; c + 1 < cols; ++c) out[c] = op(op(in[c - 1], in[c]), in[c + 1]);
        out[cols - 1] = op(in[cols - 2], in[cols - 1]);
    }
    for (int r = 0; r < rows; ++r) {
        const uint8_t* mid = across + static_cast<size_t>(r) * cols;
        uint8_t* out = dst + static_cast<size_t>(r) * dst_step;
        const uint8_t* up = r > 0 ? mid - cols : mid;
        const uint8_t* down = r + 1 < rows ? mid + cols : mid;
        for (int c = 0; c < cols; ++c) out[c] = op(op(up[c], mid[c]), down[c]);
    }
}

void erode_step(const uint8_t* src, size_t src_step, uint8_t* dst, size_t dst_step, int rows,
                int cols, uint8_t* across) {
    square_step<Min>(src, src_step, dst, dst_step, rows, cols, across);
}

void dilate_step(const uint8_t* src, size_t src_step, uint8_t* dst, size_t dst_step, int rows,
                 int cols, uint8_t* across) {
    square_step<Max>(src, src_step, dst, dst_step, rows, cols, across);
}

}  // namespace

void open_close_3x3(const cv::Mat& mask, cv::Mat& result) {
    std::vector<uint8_t> storage;
    open_close_3x3(mask, result, storage);
}

void open_close_3x3(const cv::Mat& mask, cv::Mat& result, std::vector<uint8_t>& storage) {
    CV_Assert(mask.type() == CV_8UC1);
    const int rows = mask.rows;
    const int cols = mask.cols;
    result.create(rows, cols, CV_8UC1);
    if (rows == 0 || cols == 0) return;

    // Two images in one buffer: the other step's result, and the row pass in
    // between.
    const size_t plane = static_cast<size_t>(rows) * cols;
    storage.resize(2 * plane);
    uint8_t* other = storage.data();
    uint8_t* across = other + plane;
    uint8_t* out = result.data;
    const size_t out_step = result.step[0];
    const size_t width = static_cast<size_t>(cols);
    erode_step(mask.data, mask.step[0], other, width, rows, cols, across);  // opening
    dilate_step(other, width, out, out_step, rows, cols, across);
    dilate_step(out, out_step, other, width, rows, cols, across);  // closing
    erode_step(other, width, out, out_step, rows, cols, across);
}

}  // namespace geom
