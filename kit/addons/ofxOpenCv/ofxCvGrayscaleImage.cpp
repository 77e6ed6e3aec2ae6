/*
 * Fills grey images from raw bytes, by copying another grey image, or by luminance conversion of a
 * colour image's ROI. Each route goes through ofxCvImage's size checks and marks the image
 * changed.
 */
#include "ofxCvGrayscaleImage.h"

#include <opencv2/imgproc.hpp>

#include "ofLog.h"
#include "ofxCvColorImage.h"

void ofxCvGrayscaleImage::setFromPixels(const unsigned char* pixels, int w, int h) { copyPixels(pixels, w, h); }

ofxCvGrayscaleImage& ofxCvGrayscaleImage::operator=(const ofxCvColorImage& mom) {
    if (!roiMatches(mom) || !bAllocated || !mom.bAllocated) {
        ofLogError() << "ofxCvGrayscaleImage: in =, ROI mismatch";
        return *this;
    }
    cv::Mat out = roiView();
    cv::cvtColor(mom.roiView(), out, cv::COLOR_RGB2GRAY);
    flagImageChanged();
    return *this;
}

ofxCvGrayscaleImage& ofxCvGrayscaleImage::operator=(const ofxCvGrayscaleImage& mom) {
    copyImage(mom);
    return *this;
}
