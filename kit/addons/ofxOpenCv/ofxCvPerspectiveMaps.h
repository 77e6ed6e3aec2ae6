// Fixed-point source maps of a perspective warp, made once per transform and destination size and
// applied to any number of images. The maps are those cv::warpPerspective builds for bilinear
// interpolation in every call (per destination pixel: the source point in 1/32 pixel, as integer
// coordinates plus an interpolation-table index), so apply() and applyPair() give the same bytes as
// cv::warpPerspective(src, dst, transform, size, INTER_LINEAR, BORDER_CONSTANT, 0).
//
// applyPair() warps two one-channel images of one size in one pass: each destination pixel's source
// position and weights are read once for both, and its four neighbours of both images come in two
// loads from a copy of the sources that holds, per source pixel, itself and its right neighbour of
// each image, framed with zeros (the fill of pixels whose neighbours lie outside). Vector code uses
// OpenCV's universal intrinsics where the build has them; the scalar code gives the same bytes.
#pragma once

#include <opencv2/core.hpp>

class ofxCvPerspectiveMaps {
public:
    // transform: 3 x 3, source to destination (any float type); size: the destination's size.
    void build(const cv::Mat& transform, cv::Size size);
    // The maps of the transform that takes the four src corners onto the four dst corners, solved by
    // singular value decomposition (a matrix even for a degenerate quadrilateral) and kept in single
    // precision; made anew only when a corner or the size differs from the last call's.
    void buildFor(const cv::Point2f src[4], const cv::Point2f dst[4], cv::Size size);
    void clear();
    bool isBuilt() const { return !xy_.empty(); }
    cv::Size size() const { return xy_.size(); }

    // src into dst (allocated at size(), same type as src); outside the source: 0.
    void apply(const cv::Mat& src, cv::Mat& dst) const;
    // srcA into dstA and srcB into dstB: 8-bit, one channel, srcA and srcB of one size, dstA and dstB
    // allocated at size(). A destination may be a source. scalarOnly: no vector code (for the tests).
    void applyPair(const cv::Mat& srcA, const cv::Mat& srcB, cv::Mat& dstA, cv::Mat& dstB, bool scalarOnly = false);

private:
    void buildPairOffsets(cv::Size source);
    void fillPairs(const cv::Mat& srcA, const cv::Mat& srcB);

    cv::Mat xy_;     // CV_16SC2: integer source x, y
    cv::Mat alpha_;  // CV_16UC1: fractional part, row-major index into the 32 x 32 interpolation table
    cv::Point2f corners_[8];
    bool fromCorners_ = false;

    // For applyPair, made for one source size: per destination pixel the byte offset of its top-left
    // neighbour in pairs_ and its weights' index (kOutside for the fill); pairs_ per source pixel p:
    // A(p), A(p + 1), B(p), B(p + 1), one row and column of zeros before, one row after.
    cv::Size pairSource_;
    cv::Mat pairOffsets_;  // CV_32SC1, destination size
    cv::Mat pairWeights_;  // CV_16UC1, destination size
    cv::Mat pairs_;        // CV_8UC4, (source height + 2) x (source width + 1)
};
