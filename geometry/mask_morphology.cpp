#include "geometry/mask_morphology.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace geom {
namespace {

// Bytes are read eight at a time into a word, first byte lowest.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packing assumes little-endian words");

using Word = uint64_t;
constexpr int kBits = 64;

// The mask as rows of words, bit c % 64 of word c / 64 standing for column c;
// a view into storage that the caller owns.
struct PackedMask {
    int rows = 0;
    int cols = 0;
    int words = 0;  // per row
    Word* bits = nullptr;

    PackedMask(int r, int c, Word* storage)
        : rows(r), cols(c), words(words_per_row(c)), bits(storage) {}
    static int words_per_row(int c) { return (c + kBits - 1) / kBits; }
    Word* row(int r) { return bits + static_cast<size_t>(r) * words; }
    const Word* row(int r) const { return bits + static_cast<size_t>(r) * words; }

    // Bits past the last column of the row's last word, all set.
    Word tail_bits() const {
        const int used = cols - (words - 1) * kBits;
        return used == kBits ? Word{0} : ~Word{0} << used;
    }
};

// Eight mask bytes (0 or 255, in memory order) as eight bits, byte i to bit
// i: the top bit of every byte, gathered by one multiplication whose partial
// products never overlap.
Word pack8(const uint8_t* bytes) {
    Word chunk;
    std::memcpy(&chunk, bytes, sizeof chunk);
    const Word ones = (chunk >> 7) & 0x0101010101010101ull;
    return (ones * 0x0102040810204080ull) >> 56;
}

void pack_row(const uint8_t* in, int cols, Word* out) {
    int c = 0;
    for (; c + 8 <= cols; c += 8) out[c / kBits] |= pack8(in + c) << (c % kBits);
    for (; c < cols; ++c) out[c / kBits] |= Word{in[c] != 0} << (c % kBits);
}

// The eight bytes (0 or 255) of every 8-bit pattern, for unpacking.
struct ByteSpread {
    Word bytes[256] = {};
    constexpr ByteSpread() {
        for (int b = 0; b < 256; ++b) {
            for (int i = 0; i < 8; ++i)
                if (b & (1 << i)) bytes[b] |= Word{0xff} << (8 * i);
        }
    }
};

void unpack_row(const Word* in, int cols, uint8_t* out) {
    static constexpr ByteSpread spread{};
    int c = 0;
    for (; c + 8 <= cols; c += 8) {
        const Word chunk = spread.bytes[(in[c / kBits] >> (c % kBits)) & 0xff];
        std::memcpy(out + c, &chunk, sizeof chunk);
    }
    for (; c < cols; ++c) out[c] = ((in[c / kBits] >> (c % kBits)) & 1) ? 255 : 0;
}

enum class Step { erode, dilate };

// One 3x3 erosion or dilation of src into dst (same shape). outside is the
// value every pixel beyond the image takes: all ones for an erosion, zero
// for a dilation.
void square_step(const PackedMask& src, PackedMask& dst, Step step, PackedMask& across) {
    const bool erode = step == Step::erode;
    const Word outside = erode ? ~Word{0} : Word{0};
    const Word tail = src.tail_bits();
    const int words = src.words;

    // Across each row: the pixel with its left and right neighbours.
    for (int r = 0; r < src.rows; ++r) {
        const Word* in = src.row(r);
        Word* out = across.row(r);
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
        const Word* mid = across.row(r);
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
    std::vector<Word> storage;
    open_close_3x3(mask, result, storage);
}

void open_close_3x3(const cv::Mat& mask, cv::Mat& result, std::vector<uint64_t>& storage) {
    CV_Assert(mask.type() == CV_8UC1);
    const int rows = mask.rows;
    const int cols = mask.cols;
    result.create(rows, cols, CV_8UC1);
    if (rows == 0 || cols == 0) return;

    // Three packed images in one buffer: the mask, the other step's result,
    // and the row pass in between.
    const size_t plane = static_cast<size_t>(rows) * PackedMask::words_per_row(cols);
    storage.assign(3 * plane, 0);
    PackedMask a(rows, cols, storage.data());
    PackedMask b(rows, cols, storage.data() + plane);
    PackedMask across(rows, cols, storage.data() + 2 * plane);
    for (int r = 0; r < rows; ++r) pack_row(mask.ptr<uint8_t>(r), cols, a.row(r));
    square_step(a, b, Step::erode, across);  // opening
    square_step(b, a, Step::dilate, across);
    square_step(a, b, Step::dilate, across);  // closing
    square_step(b, a, Step::erode, across);

    for (int r = 0; r < rows; ++r) unpack_row(a.row(r), cols, result.ptr<uint8_t>(r));
}

}  // namespace geom
