// Fixed-point source maps of a perspective warp, made once per transform and destination size and
// applied to any number of images with cv::remap. The maps are those cv::warpPerspective builds for
// bilinear interpolation in every call (per destination pixel: the source point in 1/32 pixel, as
// integer coordinates plus an interpolation-table index), so apply() gives the same bytes as
// cv::warpPerspective(src, dst, transform, size, INTER_LINEAR, BORDER_CONSTANT, 0).
#pragma once

#include <opencv2/core.hpp>

class ofxCvPerspectiveMaps {
public:
    // transform: 3 x 3, source to destination (any float type); size: the destination's size.
    void build(const cv::Mat& transform, cv::Size size);
    bool isBuilt() const { return !xy_.empty(); }
    cv::Size size() const { return xy_.size(); }
    // src into dst (allocated at size(), same type as src); outside the source: 0.
    void apply(const cv::Mat& src, cv::Mat& dst) const;

private:
    cv::Mat xy_;     // CV_16SC2: integer source x, y
    cv::Mat alpha_;  // CV_16UC1: fractional part, row-major index into the 32 x 32 interpolation table
};
