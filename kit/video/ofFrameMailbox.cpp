/*
 * Each call holds mutex_ for the whole swap, so put and take on different threads never exchange
 * half a buffer.
 */
#include "ofFrameMailbox.h"

void ofFrameMailbox::put(cv::Mat& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    cv::swap(frame, pending_);
    hasNew_ = true;
}

bool ofFrameMailbox::take(cv::Mat& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasNew_) return false;
    cv::swap(frame, pending_);
    hasNew_ = false;
    return true;
}

void ofFrameMailbox::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // pending_ keeps its buffer for the next put to swap out.
    hasNew_ = false;
}
