#include "ofxCvPerspectiveMaps.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
// cv::warpPerspective's fixed point: INTER_BITS fractional bits per coordinate.
constexpr int kBits = cv::INTER_BITS;
constexpr int kTab = cv::INTER_TAB_SIZE;
// warpPerspective walks the destination in blocks of kBlockSide x kBlockSide pixels' worth (half as
// tall, twice as wide) and evaluates the transform from each block's left edge: x is split the same
// way so that every sum rounds the same.
constexpr int kBlockSide = 32;
// Its vector path handles runs of kVectorRun pixels per block row; the scalar rest differs from it
// only in how a not-a-number coordinate is clamped.
constexpr int kVectorRun = 16;

short saturateShort(int v) { return static_cast<short>(std::min(std::max(v, SHRT_MIN), SHRT_MAX)); }

// The scalar clamp: std::min/std::max turn a not-a-number into INT_MAX.
int scalarFixed(double v) { return cv::saturate_cast<int>(std::max(double(INT_MIN), std::min(double(INT_MAX), v))); }

// The vector clamp: min/max pass a not-a-number through, and the conversion makes it INT_MIN.
int vectorFixed(double v) {
    if (std::isnan(v)) return INT_MIN;
    return static_cast<int>(std::nearbyint(std::min(double(INT_MAX), std::max(double(INT_MIN), v))));
}

// remap's bilinear weights for 8-bit images are (32 - fx)(32 - fy), fx(32 - fy), (32 - fx)fy and
// fx fy, times 32, over 2^15, fx and fy the fractions in 1/32 pixel, the sum rounded half up. Every
// weight is a whole multiple of 32, so the products alone over 2^10 round to the same bytes (the
// tests compare them with warpPerspective's over every fraction).
constexpr int kWeightShift = 10;
constexpr int kWeightHalf = 1 << (kWeightShift - 1);
// The index of a pixel whose four neighbours lie outside the source: weights 0, value 0.
constexpr int kOutside = kTab * kTab;

// Per index, the weights in the order of a pair entry's bytes: top row A, A, B, B, then bottom row.
struct PairWeights {
    alignas(16) short w[kOutside + 1][8];
};

constexpr PairWeights makePairWeights() {
    PairWeights t{};
    for (int fy = 0; fy < kTab; ++fy)
        for (int fx = 0; fx < kTab; ++fx) {
            short* w = t.w[fy * kTab + fx];
            const short w00 = static_cast<short>((kTab - fx) * (kTab - fy)), w01 = static_cast<short>(fx * (kTab - fy));
            const short w10 = static_cast<short>((kTab - fx) * fy), w11 = static_cast<short>(fx * fy);
            const short row[8] = {w00, w01, w00, w01, w10, w11, w10, w11};
            for (int k = 0; k < 8; ++k) w[k] = row[k];
        }
    return t;
}
constexpr PairWeights kPairWeights = makePairWeights();

// Destination pixels [x, width) of one row, one at a time.
void pairRowScalar(const uchar* pairs, int pairStep, const int* offsets, const ushort* weights, uchar* a, uchar* b,
                   int x, int width) {
    for (; x < width; ++x) {
        const uchar* t = pairs + offsets[x];
        const uchar* u = t + pairStep;
        const short* w = kPairWeights.w[weights[x]];
        const int sumA = t[0] * w[0] + t[1] * w[1] + u[0] * w[4] + u[1] * w[5];
        const int sumB = t[2] * w[2] + t[3] * w[3] + u[2] * w[6] + u[3] * w[7];
        a[x] = static_cast<uchar>((sumA + kWeightHalf) >> kWeightShift);
        b[x] = static_cast<uchar>((sumB + kWeightHalf) >> kWeightShift);
    }
}

#if CV_SIMD128
// The four pair entries at the pixels' offsets, as bytes in memory order.
inline cv::v_uint8x16 gather4(const uchar* pairs, const int* offsets) {
    uint32_t q[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&q[k], pairs + offsets[k], sizeof q[k]);
    return cv::v_reinterpret_as_u8(cv::v_uint32x4(q[0], q[1], q[2], q[3]));
}

// Four destination pixels: A and B of each, as 32-bit sums already rounded and shifted.
inline void pairSums4(const uchar* pairs, int pairStep, const int* offsets, const ushort* weights,
                      cv::v_int32x4& first, cv::v_int32x4& second) {
    cv::v_uint16x8 t01, t23, u01, u23;
    cv::v_expand(gather4(pairs, offsets), t01, t23);
    cv::v_expand(gather4(pairs + pairStep, offsets), u01, u23);
    const short* w0 = kPairWeights.w[weights[0]];
    const short* w1 = kPairWeights.w[weights[1]];
    const short* w2 = kPairWeights.w[weights[2]];
    const short* w3 = kPairWeights.w[weights[3]];
    const cv::v_int32x4 half = cv::v_setall_s32(kWeightHalf);
    // Lanes: A and B of the first pixel, then of the second.
    first = cv::v_dotprod(cv::v_reinterpret_as_s16(t01), cv::v_load_halves(w0, w1), half);
    first = cv::v_dotprod(cv::v_reinterpret_as_s16(u01), cv::v_load_halves(w0 + 4, w1 + 4), first);
    second = cv::v_dotprod(cv::v_reinterpret_as_s16(t23), cv::v_load_halves(w2, w3), half);
    second = cv::v_dotprod(cv::v_reinterpret_as_s16(u23), cv::v_load_halves(w2 + 4, w3 + 4), second);
    first = cv::v_shr<kWeightShift>(first);
    second = cv::v_shr<kWeightShift>(second);
}

// Eight destination pixels as A, B, A, B, ... bytes.
inline cv::v_uint8x16 pairBytes8(const uchar* pairs, int pairStep, const int* offsets, const ushort* weights) {
    cv::v_int32x4 s0, s1, s2, s3;
    pairSums4(pairs, pairStep, offsets, weights, s0, s1);
    pairSums4(pairs, pairStep, offsets + 4, weights + 4, s2, s3);
    return cv::v_pack_u(cv::v_pack(s0, s1), cv::v_pack(s2, s3));
}

// Destination pixels from 0 in runs of 16; returns where the scalar rest begins.
int pairRowVector(const uchar* pairs, int pairStep, const int* offsets, const ushort* weights, uchar* a, uchar* b,
                  int width) {
    const cv::v_uint16x8 low = cv::v_setall_u16(0xFF);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        cv::v_uint16x8 p = cv::v_reinterpret_as_u16(pairBytes8(pairs, pairStep, offsets + x, weights + x));
        cv::v_uint16x8 q = cv::v_reinterpret_as_u16(pairBytes8(pairs, pairStep, offsets + x + 8, weights + x + 8));
        cv::v_store(a + x, cv::v_pack(p & low, q & low));
        cv::v_store(b + x, cv::v_pack(cv::v_shr<8>(p), cv::v_shr<8>(q)));
    }
    return x;
}
#endif

// One pairs_ row from one row of each source: entry X holds A[X - 1], A[X], B[X - 1], B[X], zero
// where that pixel lies outside the row.
void fillPairRow(const uchar* a, const uchar* b, int width, uchar* out) {
    auto entry = [&](int x) {
        uchar* e = out + 4 * x;
        e[0] = x > 0 ? a[x - 1] : 0;
        e[1] = x < width ? a[x] : 0;
        e[2] = x > 0 ? b[x - 1] : 0;
        e[3] = x < width ? b[x] : 0;
    };
    entry(0);
    int x = 1;
#if CV_SIMD128
    for (; x + 16 <= width; x += 16) {
        cv::v_uint8x16 aPrev = cv::v_load(a + x - 1), aHere = cv::v_load(a + x);
        cv::v_uint8x16 bPrev = cv::v_load(b + x - 1), bHere = cv::v_load(b + x);
        cv::v_uint8x16 a0, a1, b0, b1;
        cv::v_zip(aPrev, aHere, a0, a1);
        cv::v_zip(bPrev, bHere, b0, b1);
        cv::v_uint16x8 e0, e1, e2, e3;
        cv::v_zip(cv::v_reinterpret_as_u16(a0), cv::v_reinterpret_as_u16(b0), e0, e1);
        cv::v_zip(cv::v_reinterpret_as_u16(a1), cv::v_reinterpret_as_u16(b1), e2, e3);
        uchar* e = out + 4 * x;
        cv::v_store(e, cv::v_reinterpret_as_u8(e0));
        cv::v_store(e + 16, cv::v_reinterpret_as_u8(e1));
        cv::v_store(e + 32, cv::v_reinterpret_as_u8(e2));
        cv::v_store(e + 48, cv::v_reinterpret_as_u8(e3));
    }
#endif
    for (; x <= width; ++x) entry(x);
}
}  // namespace

void ofxCvPerspectiveMaps::build(const cv::Mat& transform, cv::Size size) {
    fromCorners_ = false;
    pairSource_ = cv::Size();
    // warpPerspective inverts the transform in double precision to map destination to source.
    cv::Mat inverse;
    transform.convertTo(inverse, CV_64F);
    cv::invert(inverse, inverse);
    const double* M = inverse.ptr<double>();

    xy_.create(size, CV_16SC2);
    alpha_.create(size, CV_16UC1);
    const int width = size.width, height = size.height;
    if (width <= 0 || height <= 0) return;
    const int bh0 = std::min(kBlockSide / 2, height);
    const int bw0 = std::min(kBlockSide * kBlockSide / bh0, width);
    const bool vector = cv::checkHardwareSupport(CV_CPU_SSE4_1);

    for (int y = 0; y < height; ++y) {
        short* xy = xy_.ptr<short>(y);
        unsigned short* alpha = alpha_.ptr<unsigned short>(y);
        for (int x = 0; x < width; x += bw0) {
            const int bw = std::min(bw0, width - x);
            const int vectorEnd = vector ? bw / kVectorRun * kVectorRun : 0;
            const double X0 = M[0] * x + M[1] * y + M[2];
            const double Y0 = M[3] * x + M[4] * y + M[5];
            const double W0 = M[6] * x + M[7] * y + M[8];
            for (int x1 = 0; x1 < bw; ++x1) {
                double W = W0 + M[6] * x1;
                W = W != 0 ? kTab / W : 0;
                const double fx = (X0 + M[0] * x1) * W;
                const double fy = (Y0 + M[3] * x1) * W;
                const int X = x1 < vectorEnd ? vectorFixed(fx) : scalarFixed(fx);
                const int Y = x1 < vectorEnd ? vectorFixed(fy) : scalarFixed(fy);
                const int d = x + x1;
                xy[2 * d] = saturateShort(X >> kBits);
                xy[2 * d + 1] = saturateShort(Y >> kBits);
                alpha[d] = static_cast<unsigned short>((Y & (kTab - 1)) * kTab + (X & (kTab - 1)));
            }
        }
    }
}

void ofxCvPerspectiveMaps::buildFor(const cv::Point2f src[4], const cv::Point2f dst[4], cv::Size size) {
    cv::Point2f corners[8];
    std::copy(src, src + 4, corners);
    std::copy(dst, dst + 4, corners + 4);
    // Compared bit for bit: the corners are whole pixels as the mouse and the settings give them.
    if (fromCorners_ && size == this->size() && std::memcmp(corners, corners_, sizeof corners) == 0) return;
    cv::Mat transform;
    cv::getPerspectiveTransform(src, dst, cv::DECOMP_SVD).convertTo(transform, CV_32F);
    build(transform, size);
    std::copy(corners, corners + 8, corners_);
    fromCorners_ = true;
}

void ofxCvPerspectiveMaps::clear() { *this = ofxCvPerspectiveMaps(); }

void ofxCvPerspectiveMaps::apply(const cv::Mat& src, cv::Mat& dst) const {
    cv::remap(src, dst, xy_, alpha_, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

void ofxCvPerspectiveMaps::buildPairOffsets(cv::Size source) {
    const int w = source.width, h = source.height;
    const int pairStep = 4 * (w + 1);
    pairOffsets_.create(size(), CV_32SC1);
    pairWeights_.create(size(), CV_16UC1);
    for (int y = 0; y < xy_.rows; ++y) {
        const short* xy = xy_.ptr<short>(y);
        const unsigned short* alpha = alpha_.ptr<unsigned short>(y);
        int* offsets = pairOffsets_.ptr<int>(y);
        unsigned short* weights = pairWeights_.ptr<unsigned short>(y);
        for (int x = 0; x < xy_.cols; ++x) {
            const int sx = xy[2 * x], sy = xy[2 * x + 1];
            // remap's test for a pixel that takes the fill: none of its four neighbours inside.
            if (sx >= w || sx + 1 < 0 || sy >= h || sy + 1 < 0) {
                offsets[x] = 0;
                weights[x] = kOutside;
            } else {
                offsets[x] = (sy + 1) * pairStep + 4 * (sx + 1);
                weights[x] = alpha[x];
            }
        }
    }
    pairs_.create(h + 2, w + 1, CV_8UC4);
    pairs_.row(0).setTo(cv::Scalar::all(0));
    pairs_.row(h + 1).setTo(cv::Scalar::all(0));
    pairSource_ = source;
}

void ofxCvPerspectiveMaps::fillPairs(const cv::Mat& srcA, const cv::Mat& srcB) {
    for (int y = 0; y < srcA.rows; ++y)
        fillPairRow(srcA.ptr<uchar>(y), srcB.ptr<uchar>(y), srcA.cols, pairs_.ptr<uchar>(y + 1));
}

void ofxCvPerspectiveMaps::applyPair(const cv::Mat& srcA, const cv::Mat& srcB, cv::Mat& dstA, cv::Mat& dstB,
                                     bool scalarOnly) {
    CV_Assert(srcA.type() == CV_8UC1 && srcB.type() == CV_8UC1 && srcA.size() == srcB.size() && !srcA.empty());
    CV_Assert(dstA.type() == CV_8UC1 && dstB.type() == CV_8UC1 && dstA.size() == size() && dstB.size() == size());
    // Byte offsets into pairs_ are ints: sources beyond that fall back on remap.
    if (static_cast<int64_t>(srcA.rows + 2) * (srcA.cols + 1) * 4 > INT_MAX) {
        cv::Mat a = srcA.clone(), b = srcB.clone();
        apply(a, dstA);
        apply(b, dstB);
        return;
    }
    if (pairSource_ != srcA.size()) buildPairOffsets(srcA.size());
    // The sources are read whole before a destination is written, so either may be a source.
    fillPairs(srcA, srcB);
    const uchar* pairs = pairs_.ptr<uchar>();
    const int pairStep = static_cast<int>(pairs_.step);
    for (int y = 0; y < dstA.rows; ++y) {
        const int* offsets = pairOffsets_.ptr<int>(y);
        const unsigned short* weights = pairWeights_.ptr<unsigned short>(y);
        uchar* a = dstA.ptr<uchar>(y);
        uchar* b = dstB.ptr<uchar>(y);
        int x = 0;
#if CV_SIMD128
        if (!scalarOnly) x = pairRowVector(pairs, pairStep, offsets, weights, a, b, dstA.cols);
#else
        (void)scalarOnly;
#endif
        pairRowScalar(pairs, pairStep, offsets, weights, a, b, x, dstA.cols);
    }
}
