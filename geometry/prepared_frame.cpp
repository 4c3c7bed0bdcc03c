#include "geometry/prepared_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "geometry/depth_rows.h"
#include "geometry/gray_view_row.h"
#include "geometry/narrow_rows.h"
#include "geometry/pixel_loops.h"

namespace geom {

void own_image(cv::Mat& image, int rows, int cols, int type) {
    const bool sole_owner = image.u != nullptr && image.u->refcount == 1 &&
                            image.u->urefcount == 0 && image.data == image.datastart &&
                            image.isContinuous();
    if (!sole_owner) image.release();
    image.create(rows, cols, type);
}

void copy_to_own(const cv::Mat& src, cv::Mat& dst) {
    if (&src == &dst) {
        dst = src.clone();
        return;
    }
    own_image(dst, src.rows, src.cols, src.type());
    src.copyTo(dst);
}

// What the preparation computes and why it is exact: the frame is walked
// row by row once, and while a row and the two on either side are in cache
// it is copied, its gradient row formed and its spike-filtered row formed,
// kept for the second walk and folded into the filtered frame's lowest and
// highest value. The second walk turns the filtered rows into grey levels
// written straight into both views (gray_view_row). Each row comes from the
// same row functions as the separate passes (geometry/depth_rows.h), with the
// same inputs, or, for an inner row whose five rows all lie below 2048, from
// the 16-bit lanes of narrow_rows.h, which give the same integers; so the
// results are theirs bit for bit, and no thread pool or scratch frame is
// involved.
GEOM_VIEW_LOOP void prepare_frame(const uint16_t* depth, int width, int height,
                                  std::vector<uint16_t>& copy, cv::Mat& gradient, cv::Mat& view,
                                  cv::Mat& second_view) {
    if (width <= 0 || height <= 0) {
        copy.clear();
        gradient.release();
        view.release();
        second_view.release();
        return;
    }
    const size_t samples = static_cast<size_t>(width) * height;
    // Sized once; later frames overwrite it without clearing it first.
    if (copy.size() != samples) {
        copy.clear();
        copy.resize(samples);
    }
    own_image(gradient, height, width, CV_16SC1);

    // Row scratch: smooth and slope (-2 .. width + 1) and the column sums
    // (-1 .. width); a row of zeros; the grey levels.
    const size_t w = static_cast<size_t>(width);
    std::vector<int32_t> sums(3 * (w + 4));
    int32_t* smooth = sums.data() + 2;
    int32_t* slope = smooth + w + 4;
    int32_t* column = slope + w + 4;
    const std::vector<uint16_t> no_row(w, 0);
    std::vector<uint8_t> levels(w);

    auto row = [&](int r) {
        return depth + static_cast<size_t>(rows::reflect_101(r, height)) * width;
    };
    // The filtered rows are written straight into the view's own rows, where
    // they wait until the frame's range is known: from the row's first even
    // address, which leaves room for 2 of its 3 bytes a pixel.
    own_image(view, height, width, CV_8UC3);
    auto waiting_row = [&](int k) {
        uint8_t* bytes = view.ptr<uint8_t>(k);
        return reinterpret_cast<uint16_t*>(bytes + (reinterpret_cast<uintptr_t>(bytes) & 1u));
    };
    uint16_t lowest = UINT16_MAX;
    uint16_t highest = 0;
#if GEOM_AVX2_PATHS
    // Inner rows whose five-row window stays below 2048 take 16-bit lanes.
    NarrowRows narrow(depth, width, height);
#endif
    for (int k = 0; k < height; ++k) {
        const uint16_t* in = depth + static_cast<size_t>(k) * width;
        std::memcpy(copy.data() + static_cast<size_t>(k) * width, in, w * sizeof(uint16_t));
        const bool inner_row = k > 0 && k + 1 < height;
#if GEOM_AVX2_PATHS
        if (inner_row && narrow.covers(k)) {
            narrow.inner_row(k, gradient.ptr<int16_t>(k), waiting_row(k), lowest, highest);
            continue;
        }
#endif
        // On inner rows the gradient's vertical step reads the spike filter's
        // three rows anyway and leaves their column sums behind.
        if (inner_row) {
            rows::vertical_kernels<true>(row(k - 2), in - width, in, in + width, row(k + 2), width,
                                         smooth, slope, column);
        } else {
            rows::vertical_kernels<false>(row(k - 2), row(k - 1), in, row(k + 1), row(k + 2), width,
                                          smooth, slope, nullptr);
        }
        rows::gradient_across(width, smooth, slope, gradient.ptr<int16_t>(k));
        uint16_t* filtered = waiting_row(k);
        if (inner_row) {
            rows::spike_from_columns(in, 3, width, column, filtered);
        } else {
            const int32_t rows_in = 1 + (k > 0) + (k + 1 < height);
            rows::spike_row(k > 0 ? in - width : no_row.data(), in,
                            k + 1 < height ? in + width : no_row.data(), rows_in, width, column,
                            filtered);
        }
        for (int x = 0; x < width; ++x) {
            lowest = std::min(lowest, filtered[x]);
            highest = std::max(highest, filtered[x]);
        }
    }

    const rows::GrayStretch stretch = rows::gray_stretch(lowest, highest);
    own_image(second_view, height, width, CV_8UC3);
    for (int k = 0; k < height; ++k) {
        // The levels are all formed before the row they were read from is
        // overwritten.
        gray_view_row(waiting_row(k), width, stretch, levels.data(), view.ptr<uint8_t>(k),
                      second_view.ptr<uint8_t>(k));
    }
}

}  // namespace geom
