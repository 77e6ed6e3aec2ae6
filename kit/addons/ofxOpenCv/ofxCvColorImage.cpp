/*
 * Implements the colour image's conversions on top of ofxCvImage's ROI views. In-place work writes
 * the scratch buffer's ROI and then adopts it. Work with a separate source or destination first
 * checks that every image is allocated and that the ROIs agree in size, then writes straight into
 * the destination's ROI view and marks each written image changed.
 */
#include "ofxCvColorImage.h"

#include <opencv2/imgproc.hpp>

#include "ofLog.h"
#include "ofxCvGrayscaleImage.h"

void ofxCvColorImage::setFromPixels(const unsigned char* pixels, int w, int h) { copyPixels(pixels, w, h); }

ofxCvColorImage& ofxCvColorImage::operator=(const ofxCvColorImage& mom) {
    copyImage(mom);
    return *this;
}

void ofxCvColorImage::convertRgbToHsv() {
    if (!bAllocated) return;
    cv::Mat out = scratchView();
    cv::cvtColor(roiView(), out, cv::COLOR_RGB2HSV);
    adoptScratch();
}

void ofxCvColorImage::convertRgbToHsv(const ofxCvColorImage& rgb) {
    if (&rgb == this) {
        convertRgbToHsv();
        return;
    }
    if (!roiMatches(rgb) || !bAllocated || !rgb.bAllocated) {
        ofLogError() << "ofxCvColorImage: in =, ROI mismatch";
        return;
    }
    // out is a header over this image's own pixels; with matching ROI size and type, cvtColor
    // fills it in place instead of reallocating.
    cv::Mat out = roiView();
    cv::cvtColor(rgb.roiView(), out, cv::COLOR_RGB2HSV);
    flagImageChanged();
}

void ofxCvColorImage::convertToGrayscalePlanarImages(ofxCvGrayscaleImage& red, ofxCvGrayscaleImage& green,
                                                     ofxCvGrayscaleImage& blue) {
    if (!bAllocated || !red.bAllocated || !green.bAllocated || !blue.bAllocated || !roiMatches(red) ||
        !roiMatches(green) || !roiMatches(blue)) {
        ofLogError() << "ofxCvColorImage: in convertToGrayscalePlanarImages, ROI/size mismatch";
        return;
    }
    cv::Mat planes[3] = {red.roiView(), green.roiView(), blue.roiView()};
    // Each plane is a view of a grey image's ROI with the same size and type as the split, so the
    // bytes land in those images.
    cv::split(roiView(), planes);
    red.flagImageChanged();
    green.flagImageChanged();
    blue.flagImageChanged();
}
