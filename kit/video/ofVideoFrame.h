// Turning a captured frame into the grabber's frame buffer: exactly w x h x 3 bytes of packed RGB,
// rows top to bottom. The frame may be 8-bit grey, three channels (BGR as cameras deliver it, or
// RGB) or four (BGRA or RGBA), at any size; a frame of another size is resized to w x h (area
// averaging when shrinking). scratch keeps the resized frame between calls, so a steady stream of
// frames allocates nothing per frame.
#pragma once

#include <opencv2/core.hpp>

enum class ofFrameOrder { BGR, RGB };

// False, leaving rgb untouched, for an empty frame, one that is not 8 bits per channel or has two or
// more than four channels, or a target of no pixels.
bool ofConvertFrameToRgb(const cv::Mat& frame, ofFrameOrder order, unsigned char* rgb, int w, int h,
                         cv::Mat& scratch);
