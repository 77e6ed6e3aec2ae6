// The blob finder: turns an 8-bit grey mask into at most nConsidered blob records, largest area first.
// Every non-zero pixel is foreground. Contours whose absolute area (square pixels, single precision)
// lies strictly between minArea and maxArea are kept and sorted by area; the first nConsidered of them
// get a record: area, closed perimeter, upright bounding box in whole pixels, centroid of the contour's
// polygon (z 0), hole flag (always false: areas are unsigned) and the contour's points (z 0).
// The input is only read: the extraction runs on the finder's own work copy, reallocated when the
// input's size changes. Results stay until the next findContours or reset.
// Drawing: magenta (0xDD00CC) box outlines, then cyan (0x00FFFF) open contour polylines, the input's
// origin at (x, y) less the anchor offset (not scaled) and its size stretched to w x h. Colour, fill
// mode and the model-view matrix are as before the call once it returns. Default anchor (0, 0), pixels.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "ofBaseDraws.h"
#include "ofRectangle.h"
#include "ofVec3f.h"
#include "ofxCvBlob.h"
#include "ofxCvGrayscaleImage.h"

class atopaDebuxos : public ofBaseDraws {
public:
    // A contour that passed the area test: its place in the extraction and its area as tested.
    struct KeptContour {
        int index;
        float area;
    };

    std::vector<ofxCvBlob> blobs;
    int blobCount = 0;
    int inputWidth = 0;
    int inputHeight = 0;

    atopaDebuxos() = default;
    atopaDebuxos(const atopaDebuxos&) = delete;
    atopaDebuxos& operator=(const atopaDebuxos&) = delete;
    ~atopaDebuxos() override = default;

    void draw(float x, float y) override;
    void draw(float x, float y, float w, float h) override;
    void draw(const ofVec3f& point) override;
    void draw(const ofRectangle& rect) override;
    float getHeight() override;
    float getWidth() override;
    void setAnchorPercent(float xPct, float yPct) override;
    // The kit's setAnchorPoint(float, float) stays as it is; this int overload sets the anchor in pixels.
    using ofBaseDraws::setAnchorPoint;
    void resetAnchor() override;

    // Replaces all results with those of input; returns blobCount. input must be allocated.
    // bFindHoles: every contour, hole borders included, instead of the outer ones only.
    // bUseApproximation: runs reduced to their end points instead of every boundary pixel.
    virtual int findContours(ofxCvGrayscaleImage& input, int minArea, int maxArea, int nConsidered, bool bFindHoles,
                             bool bUseApproximation);
    virtual void draw();
    virtual void setAnchorPoint(int x, int y);
    // Forgets the records of the last call; the input size and the work copy stay.
    virtual void reset();

protected:
    ofxCvGrayscaleImage workImage;
    // The contours of the running call, kept between calls only so that their memory is reused.
    std::vector<std::vector<cv::Point>> contours;
    cv::Moments moments;
    std::vector<KeptContour> keptContours;
    ofVec3f anchor;
    bool anchorIsFraction = false;

private:
    void fillRecord(ofxCvBlob& blob, const std::vector<cv::Point>& contour);
};
