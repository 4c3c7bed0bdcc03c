#include "geometry/mask_morphology.h"

#include <cstdint>
#include <vector>

namespace geom {
namespace {

using Word = uint64_t;
constexpr int kBits = 64;

// The mask as rows of words, bit c % 64 of word c / 64 standing for column c.
struct PackedMask {
    int rows = 0;
    int cols = 0;
    int words = 0;  // per row
    std::vector<Word> bits;

    PackedMask(int r, int c) : rows(r), cols(c), words((c + kBits - 1) / kBits) {
        bits.assign(static_cast<size_t>(rows) * words, 0);
    }
    Word* row(int r) { return bits.data() + static_cast<size_t>(r) * words; }
    const Word* row(int r) const { return bits.data() + static_cast<size_t>(r) * words; }

    // Bits past the last column of the row's last word, all set.
    Word tail_bits() const {
        const int used = cols - (words - 1) * kBits;
        return used == kBits ? Word{0} : ~Word{0} << used;
    }
};

enum class Step { erode, dilate };

// One 3x3 erosion or dilation of src into dst (same shape). outside is the
// value every pixel beyond the image takes: all ones for an erosion, zero
// for a dilation.
void square_step(const PackedMask& src, PackedMask& dst, Step step, std::vector<Word>& across) {
    const bool erode = step == Step::erode;
    const Word outside = erode ? ~Word{0} : Word{0};
    const Word tail = src.tail_bits();
    const int words = src.words;

    // Across each row: the pixel with its left and right neighbours.
    across.resize(src.bits.size());
    for (int r = 0; r < src.rows; ++r) {
        const Word* in = src.row(r);
        Word* out = across.data() + static_cast<size_t>(r) * words;
        for (int w = 0; w < words; ++w) {
            Word here = in[w];
            if (w == words - 1) here = erode ? here | tail : here & ~tail;
            Word next = w + 1 < words ? in[w + 1] : outside;
            if (w + 1 == words - 1) next = erode ? next | tail : next & ~tail;
            const Word prev_high = w > 0 ? in[w - 1] >> (kBits - 1) : outside >> (kBits - 1);
            const Word left = (here << 1) | prev_high;               // column c - 1 at bit c
            const Word right = (here >> 1) | (next << (kBits - 1));  // column c + 1 at bit c
            out[w] = erode ? (here & left & right) : (here | left | right);
        }
    }
    // Down each column: the row with the rows above and below.
    for (int r = 0; r < src.rows; ++r) {
        const Word* mid = across.data() + static_cast<size_t>(r) * words;
        const Word* up = r > 0 ? mid - words : nullptr;
        const Word* down = r + 1 < src.rows ? mid + words : nullptr;
        Word* out = dst.row(r);
        for (int w = 0; w < words; ++w) {
            const Word a = up != nullptr ? up[w] : outside;
            const Word b = down != nullptr ? down[w] : outside;
            Word v = erode ? (a & mid[w] & b) : (a | mid[w] | b);
            if (w == words - 1) v &= ~tail;  // keep the packed rows clean past the last column
            out[w] = v;
        }
    }
}

}  // namespace

void open_close_3x3(const cv::Mat& mask, cv::Mat& result) {
    CV_Assert(mask.type() == CV_8UC1);
    const int rows = mask.rows;
    const int cols = mask.cols;
    result.create(rows, cols, CV_8UC1);
    if (rows == 0 || cols == 0) return;

    PackedMask a(rows, cols);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* in = mask.ptr<uint8_t>(r);
        Word* out = a.row(r);
        for (int c = 0; c < cols; ++c) out[c / kBits] |= Word{in[c] != 0} << (c % kBits);
    }
    PackedMask b(rows, cols);
    std::vector<Word> across;
    square_step(a, b, Step::erode, across);  // opening
    square_step(b, a, Step::dilate, across);
    square_step(a, b, Step::dilate, across);  // closing
    square_step(b, a, Step::erode, across);

    for (int r = 0; r < rows; ++r) {
        const Word* in = a.row(r);
        uint8_t* out = result.ptr<uint8_t>(r);
        for (int c = 0; c < cols; ++c) out[c] = ((in[c / kBits] >> (c % kBits)) & 1) ? 255 : 0;
    }
}

}  // namespace geom
