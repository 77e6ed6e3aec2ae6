#include "ofxCvPerspectiveMaps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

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
}  // namespace

void ofxCvPerspectiveMaps::build(const cv::Mat& transform, cv::Size size) {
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

void ofxCvPerspectiveMaps::apply(const cv::Mat& src, cv::Mat& dst) const {
    cv::remap(src, dst, xy_, alpha_, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
}
