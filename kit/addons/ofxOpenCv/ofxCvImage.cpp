/*
 * Keeps an 8-bit cv::Mat, a same-sized scratch Mat and an ROI that operations read and write
 * through roiView(). Work that can run in place writes the destination's ROI view directly. Work
 * that cannot writes scratchView() and then calls adoptScratch(). Each operation here that writes
 * pixels calls flagImageChanged(), and draw() uploads the texture only while that flag is set.
 * clear() drops the buffers, texture and warp maps together, so allocate() must come before
 * further use.
 */
#include "ofxCvImage.h"

#include <opencv2/imgproc.hpp>

#include "ofLog.h"

ofxCvImage::~ofxCvImage() = default;

void ofxCvImage::allocate(int w, int h) {
    if (w <= 0 || h <= 0) {
        ofLogError() << className() << ": allocate: cannot allocate an image of " << w << " x " << h;
        return;
    }
    // Buffers are made only when the size changes, so reallocating at the same size keeps the old
    // pixels rather than zeroing them. The ROI is reset below either way.
    if (!bAllocated || w != width || h != height) {
        // Black until the first write, so an image that nothing fills (no camera) shows nothing.
        mat_ = cv::Mat::zeros(h, w, CV_8UC(channels_));
        scratch_.create(h, w, CV_8UC(channels_));
    }
    roi_ = cv::Rect(0, 0, w, h);
    width = w;
    height = h;
    bAllocated = true;
    // If this leaves the texture unallocated, draw() allocates it at the first draw.
    texture_.allocate(w, h, textureChannels());
    flagImageChanged();
}

void ofxCvImage::clear() {
    mat_.release();
    scratch_.release();
    roiPixels_.release();
    rgbaPixels_.release();
    texture_.clear();
    roi_ = cv::Rect();
    width = height = 0;
    bAllocated = false;
    // With the maps dropped, the next warp rebuilds them even for the same corners.
    warpMaps_.clear();
}

void ofxCvImage::set(int value) {
    roiView().setTo(cv::Scalar::all(value));
    flagImageChanged();
}

void ofxCvImage::flagImageChanged() { textureStale_ = true; }

unsigned char* ofxCvImage::getPixels() {
    if (!bAllocated) return nullptr;
    cv::Mat view = roiView();
    // A continuous view (the whole image, or full-width rows) is handed out as the image's own
    // memory. Otherwise the ROI is packed into roiPixels_, whose pointer holds only until the next
    // repacking call or clear().
    if (view.isContinuous()) return view.data;
    view.copyTo(roiPixels_);
    return roiPixels_.data;
}

ofRectangle ofxCvImage::getROI() const {
    return ofRectangle(static_cast<float>(roi_.x), static_cast<float>(roi_.y), static_cast<float>(roi_.width),
                       static_cast<float>(roi_.height));
}

void ofxCvImage::setROI(int x, int y, int w, int h) {
    // Keep the ROI inside the image, as OpenCV's own ROI does.
    cv::Rect wanted(x, y, w, h);
    // Example: on a 320 x 240 image, setROI(300, 200, 50, 50) becomes (300, 200, 20, 40).
    cv::Rect inside = wanted & cv::Rect(0, 0, width, height);
    // A region wholly outside, or of zero or negative size, keeps the previous ROI.
    if (inside.area() <= 0) {
        ofLogWarning() << className() << ": setROI: region outside the image";
        return;
    }
    roi_ = inside;
}

void ofxCvImage::setROI(const ofRectangle& rect) {
    setROI(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
           static_cast<int>(rect.height));
}

void ofxCvImage::resetROI() { roi_ = cv::Rect(0, 0, width, height); }

void ofxCvImage::copyPixels(const unsigned char* pixels, int w, int h) {
    if (w != width || h != height || !bAllocated) {
        ofLogError() << className() << ": in setFromPixels, size mismatch";
        return;
    }
    // The Mat wraps the caller's bytes without copying. Because size and type match, copyTo fills
    // mat_ in place, so views and texture size stay valid.
    cv::Mat(h, w, CV_8UC(channels_), const_cast<unsigned char*>(pixels)).copyTo(mat_);
    resetROI();
    flagImageChanged();
}

void ofxCvImage::copyImage(const ofxCvImage& mom) {
    if (&mom == this) return;
    if (!roiMatches(mom) || !bAllocated || !mom.bAllocated) {
        ofLogError() << className() << ": in =, ROI mismatch";
        return;
    }
    cv::Mat out = roiView();
    mom.roiView().copyTo(out);
    flagImageChanged();
}

bool ofxCvImage::roiMatches(const ofxCvImage& other) const {
    return roi_.width == other.roi_.width && roi_.height == other.roi_.height;
}

bool ofxCvImage::warpMatches(const ofxCvImage& mom) const {
    if (mom.channels_ == channels_ && mom.mat_.depth() == mat_.depth() && bAllocated && mom.bAllocated) return true;
    ofLogError() << className() << ": in warpIntoMe: mom image type has to match";
    return false;
}

void ofxCvImage::prepareWarp(const ofVec3f src[4], const ofVec3f dst[4]) {
    cv::Point2f s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = cv::Point2f(src[i].x, src[i].y);
        d[i] = cv::Point2f(dst[i].x, dst[i].y);
    }
    warpMaps_.buildFor(s, d, roi_.size());
}

void ofxCvImage::warpIntoMe(ofxCvImage& mom, const ofVec3f src[4], const ofVec3f dst[4]) {
    if (!warpMatches(mom)) return;
    prepareWarp(src, dst);
    cv::Mat out = roiView();
    warpMaps_.apply(mom.roiView(), out);
    flagImageChanged();
}

void ofxCvImage::warpIntoMe(ofxCvImage& mom, ofxCvImage& other, ofxCvImage& otherMom, const ofVec3f src[4],
                            const ofVec3f dst[4]) {
    const ofxCvImage* images[4] = {this, &mom, &other, &otherMom};
    // One pass needs a single set of maps to serve both pairs: both sources one size, both
    // destinations one size, and all four grey and allocated. Otherwise each pair is warped with
    // its own destination's maps.
    bool onePass = mom.roi_.size() == otherMom.roi_.size() && roi_.size() == other.roi_.size();
    for (const ofxCvImage* image : images) onePass = onePass && image->channels_ == 1 && image->bAllocated;
    if (!onePass) {
        warpIntoMe(mom, src, dst);
        other.warpIntoMe(otherMom, src, dst);
        return;
    }
    prepareWarp(src, dst);
    cv::Mat out = roiView(), otherOut = other.roiView();
    warpMaps_.applyPair(mom.roiView(), otherMom.roiView(), out, otherOut);
    flagImageChanged();
    other.flagImageChanged();
}

void ofxCvImage::dilate() {
    if (!bAllocated) return;
    cv::Mat out = scratchView();
    cv::dilate(roiView(), out, cv::Mat());
    adoptScratch();
}

void ofxCvImage::adoptScratch() {
    // With the whole image as ROI, the scratch holds the full result, so swapping headers avoids a
    // copy, and scratch_ keeps the old pixels until the next scratch write. A partial ROI copies
    // back only its own rectangle.
    if (roi_ == cv::Rect(0, 0, width, height)) {
        cv::swap(mat_, scratch_);
    } else {
        cv::Mat view = roiView();
        scratch_(roi_).copyTo(view);
    }
    flagImageChanged();
}

void ofxCvImage::draw(float x, float y) { draw(x, y, static_cast<float>(width), static_cast<float>(height)); }

void ofxCvImage::draw(float x, float y, float w, float h) {
    if (!bAllocated) return;
    if (!texture_.isAllocated()) {
        // If allocation fails here too, nothing is drawn and the next draw tries again.
        if (!texture_.allocate(width, height, textureChannels())) return;
        textureStale_ = true;
    }
    if (textureStale_) {
        uploadTexture();
        textureStale_ = false;
    }
    texture_.draw(x, y, w, h);
}

int ofxCvImage::textureChannels() const { return channels_ == 3 ? 4 : channels_; }

void ofxCvImage::uploadTexture() {
    if (channels_ != 3) {
        // Grey images upload their whole buffer as one channel, whatever the ROI.
        texture_.loadData(mat_.data, width, height, channels_);
        return;
    }
    // Mesa's drivers convert RGB to four bytes a texel at every upload (about 80 us at 320 x 240);
    // OpenCV's conversion plus an RGBA upload they copy as it is take about 15 us. Alpha 255: the same screen.
    cv::cvtColor(mat_, rgbaPixels_, cv::COLOR_RGB2RGBA);
    texture_.setOpaque(true);
    texture_.loadData(rgbaPixels_.data, width, height, 4);
}
