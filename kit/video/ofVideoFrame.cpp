#include "ofVideoFrame.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

bool ofConvertFrameToRgb(const cv::Mat& frame, ofFrameOrder order, unsigned char* rgb, int w, int h,
                         cv::Mat& scratch) {
    const int channels = frame.channels();
    if (frame.empty() || frame.depth() != CV_8U || rgb == nullptr || w <= 0 || h <= 0) return false;
    if (channels != 1 && channels != 3 && channels != 4) return false;

    const cv::Mat* source = &frame;
    if (frame.cols != w || frame.rows != h) {
        const bool shrinking = frame.cols > w || frame.rows > h;
        cv::resize(frame, scratch, cv::Size(w, h), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
        source = &scratch;
    }

    // A header over the caller's buffer: the conversions below write straight into it.
    cv::Mat out(h, w, CV_8UC3, rgb);
    const bool bgr = order == ofFrameOrder::BGR;
    switch (channels) {
        case 1: cv::cvtColor(*source, out, cv::COLOR_GRAY2RGB); break;
        case 3:
            if (bgr) {
                cv::cvtColor(*source, out, cv::COLOR_BGR2RGB);
            } else {
                source->copyTo(out);
            }
            break;
        default: cv::cvtColor(*source, out, bgr ? cv::COLOR_BGRA2RGB : cv::COLOR_RGBA2RGB); break;
    }
    // OpenCV keeps a destination of the right size and type; should it ever reallocate, copy back.
    if (out.data != rgb) std::memcpy(rgb, out.data, static_cast<size_t>(w) * h * 3);
    return true;
}
