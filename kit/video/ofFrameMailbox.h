// One frame slot between a capture thread and the main thread. The writer puts each new frame in,
// replacing one that was not taken yet, so the reader always takes the newest frame, never a stale
// queued one. Buffers are swapped, not copied: each call hands the caller back an older buffer to
// reuse, so a steady stream of frames of one size allocates nothing per frame.
#pragma once

#include <mutex>

#include <opencv2/core.hpp>

class ofFrameMailbox {
public:
    // Takes frame's content; frame gets back a buffer to fill next.
    void put(cv::Mat& frame);
    // Swaps the newest frame into frame and returns true, or returns false when nothing new arrived
    // since the last take.
    bool take(cv::Mat& frame);
    // Forgets a frame that was not taken.
    void clear();

private:
    std::mutex mutex_;
    cv::Mat pending_;
    bool hasNew_ = false;
};
