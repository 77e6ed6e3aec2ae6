// The OpenCV addon's image: 8-bit pixels in a cv::Mat with an optional region of interest (ROI),
// and a display texture made once an OpenGL context exists (at allocation, else at the first draw).
// Every operation that changes the pixels marks the image changed, so the texture is uploaded again
// only when the pixels changed since it was last drawn. Errors are logged; the image stays unchanged.
#pragma once

#include <opencv2/core.hpp>

#include "ofBaseDraws.h"
#include "ofRectangle.h"
#include "ofTexture.h"
#include "ofxCvPerspectiveMaps.h"
#include "ofVec3f.h"

class ofxCvImage : public ofBaseDraws {
public:
    int width = 0;
    int height = 0;
    bool bAllocated = false;

    ofxCvImage(const ofxCvImage&) = delete;
    ~ofxCvImage() override;

    // Creates the pixel buffer (black) and the display texture at w x h.
    void allocate(int w, int h);
    void clear();
    void set(int value);

    // The ROI's pixels, row by row, unpadded. For a whole, unpadded image this is the image's own data.
    unsigned char* getPixels();
    cv::Mat& getCvImage() { return mat_; }
    const cv::Mat& getCvImage() const { return mat_; }
    // The ROI as a view into the image's data (the whole image when none is set).
    cv::Mat roiView() const { return mat_(roi_); }

    ofRectangle getROI() const;
    void setROI(int x, int y, int w, int h);
    void setROI(const ofRectangle& rect);
    void resetROI();

    // Warps mom into this image with the perspective transform that maps the four src corners onto
    // the four dst corners; bilinear, destination pixels whose source lies outside get 0. The same
    // bytes as cv::warpPerspective with that transform in single precision.
    void warpIntoMe(ofxCvImage& mom, const ofVec3f src[4], const ofVec3f dst[4]);
    // The same warp of mom into this image and of otherMom into other, both from this image's maps in
    // one pass when all four are grey and the two sources, like the two destinations, agree in size;
    // else two warpIntoMe calls. The bytes of two warpIntoMe calls either way.
    void warpIntoMe(ofxCvImage& mom, ofxCvImage& other, ofxCvImage& otherMom, const ofVec3f src[4],
                    const ofVec3f dst[4]);
    // One dilation with a 3 x 3 rectangle.
    void dilate();
    void flagImageChanged();

    void draw(float x, float y) override;
    void draw(float x, float y, float w, float h) override;
    float getWidth() override { return static_cast<float>(width); }
    float getHeight() override { return static_cast<float>(height); }

    int getChannels() const { return channels_; }
    const ofTexture& getTexture() const { return texture_; }

protected:
    explicit ofxCvImage(int channels) : channels_(channels) {}
    bool roiMatches(const ofxCvImage& other) const;
    // The shared bodies of setFromPixels and of assignment from an image of the same kind.
    void copyPixels(const unsigned char* pixels, int w, int h);
    void copyImage(const ofxCvImage& mom);
    const char* className() const { return channels_ == 1 ? "ofxCvGrayscaleImage" : "ofxCvColorImage"; }
    // An operation that cannot work in place writes the ROI of the scratch buffer, then adopts it,
    // so that no operation allocates a frame per call.
    cv::Mat scratchView() { return scratch_(roi_); }
    void adoptScratch();

    int channels_;
    cv::Mat mat_;
    cv::Rect roi_;

private:
    // Logs the error and says false when mom cannot be warped into this image.
    bool warpMatches(const ofxCvImage& mom) const;
    // The maps of the last warp's corners, remade when they or this image's size change.
    void prepareWarp(const ofVec3f src[4], const ofVec3f dst[4]);

    cv::Mat scratch_;        // same size as the image; see scratchView()
    cv::Mat roiPixels_;      // unpadded copy of the ROI, when getPixels() cannot hand out the data itself
    ofxCvPerspectiveMaps warpMaps_;
    // The texture holds grey images as they are and colour images as RGBA, uploaded only when stale.
    int textureChannels() const;
    void uploadTexture();
    cv::Mat rgbaPixels_;  // a colour image's pixels as its texture takes them, four bytes a pixel
    ofTexture texture_;
    bool textureStale_ = true;
};
