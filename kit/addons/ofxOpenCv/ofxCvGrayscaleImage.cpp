#include "ofxCvGrayscaleImage.h"

#include <opencv2/imgproc.hpp>

#include "ofLog.h"
#include "ofxCvColorImage.h"

void ofxCvGrayscaleImage::setFromPixels(const unsigned char* pixels, int w, int h) {
    if (w != width || h != height || !bAllocated) {
        ofLogError() << "ofxCvGrayscaleImage: in setFromPixels, size mismatch";
        return;
    }
    cv::Mat(h, w, CV_8UC1, const_cast<unsigned char*>(pixels)).copyTo(mat_);
    resetROI();
    flagImageChanged();
}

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
    if (&mom == this) return *this;
    if (!roiMatches(mom) || !bAllocated || !mom.bAllocated) {
        ofLogError() << "ofxCvGrayscaleImage: in =, ROI mismatch";
        return *this;
    }
    cv::Mat out = roiView();
    mom.roiView().copyTo(out);
    flagImageChanged();
    return *this;
}
