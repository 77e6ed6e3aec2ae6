#include "atopaDebuxos.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ofGraphics.h"

namespace {
constexpr int kBoxColor = 0xDD00CC;
constexpr int kOutlineColor = 0x00FFFF;

// Larger area first; equal areas keep their extraction order, so the result does not depend on the sort.
bool sort_carea_compare(const atopaDebuxos::KeptContour& a, const atopaDebuxos::KeptContour& b) {
    if (a.area != b.area) return a.area > b.area;
    return a.index < b.index;
}

float contourAreaOf(const std::vector<cv::Point>& contour) {
    return static_cast<float>(std::fabs(cv::contourArea(contour, false)));
}
}  // namespace

// ---- extraction ----

int atopaDebuxos::findContours(ofxCvGrayscaleImage& input, int minArea, int maxArea, int nConsidered,
                               bool bFindHoles, bool bUseApproximation) {
    const cv::Mat& whole = input.getCvImage();
    inputWidth = whole.cols;
    inputHeight = whole.rows;
    reset();
    // The finder reports nothing of its own: an unallocated input simply gives no blobs.
    if (!input.bAllocated) return blobCount;

    // The work copy follows the input's size; at the same size its buffer is reused.
    if (!workImage.bAllocated || workImage.width != inputWidth || workImage.height != inputHeight) {
        workImage.allocate(inputWidth, inputHeight);
    }
    workImage.setROI(input.getROI());
    workImage = input;

    int mode = bFindHoles ? cv::RETR_LIST : cv::RETR_EXTERNAL;
    int method = bUseApproximation ? cv::CHAIN_APPROX_SIMPLE : cv::CHAIN_APPROX_NONE;
    cv::findContours(workImage.roiView(), contours, mode, method);

    const float lower = static_cast<float>(minArea);
    const float upper = static_cast<float>(maxArea);
    for (size_t i = 0; i < contours.size(); ++i) {
        float a = contourAreaOf(contours[i]);
        if (lower < a && a < upper) keptContours.push_back(KeptContour{static_cast<int>(i), a});
    }
    if (keptContours.size() > 1) std::sort(keptContours.begin(), keptContours.end(), sort_carea_compare);

    const size_t records = nConsidered > 0 ? std::min(keptContours.size(), static_cast<size_t>(nConsidered)) : 0;
    for (size_t j = 0; j < records; ++j) {
        blobs.emplace_back();
        fillRecord(blobs.back(), contours[keptContours[j].index]);
    }
    blobCount = static_cast<int>(blobs.size());
    return blobCount;
}

void atopaDebuxos::fillRecord(ofxCvBlob& blob, const std::vector<cv::Point>& contour) {
    blob.area = contourAreaOf(contour);
    // Areas are measured unsigned, so no record is flagged as a hole, the borders of holes included.
    blob.isHole = false;
    // The contours of the extraction are closed: the segment from the last point to the first counts.
    blob.perimeter = static_cast<float>(cv::arcLength(contour, true));
    cv::Rect box = cv::boundingRect(contour);
    blob.boundingBox.set(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.width),
                         static_cast<float>(box.height));
    moments = cv::moments(contour);
    // A zero-area polygon has all moments 0, so its centroid is 0 / 0, not a number.
    blob.centroid.set(static_cast<float>(moments.m10 / moments.m00), static_cast<float>(moments.m01 / moments.m00),
                      0);
    blob.points.reserve(contour.size());
    for (const cv::Point& p : contour) blob.points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), 0);
    blob.pointCount = static_cast<int>(blob.points.size());
}

void atopaDebuxos::reset() {
    keptContours.clear();
    blobs.clear();
    blobCount = 0;
}

// ---- drawing ----

void atopaDebuxos::draw(float x, float y, float w, float h) {
    float sx = inputWidth != 0 ? w / static_cast<float>(inputWidth) : 1.0f;
    float sy = inputHeight != 0 ? h / static_cast<float>(inputHeight) : 1.0f;
    float ax = anchorIsFraction ? anchor.x * w : anchor.x;
    float ay = anchorIsFraction ? anchor.y * h : anchor.y;

    ofPushStyle();
    ofSetHexColor(kBoxColor);
    glPushMatrix();
    // The anchor offset is in window units: it is applied before the scale.
    glTranslatef(x - ax, y - ay, 0);
    glScalef(sx, sy, 1);
    ofNoFill();
    for (const ofxCvBlob& blob : blobs) {
        ofRect(blob.boundingBox.x, blob.boundingBox.y, blob.boundingBox.width, blob.boundingBox.height);
    }
    ofSetHexColor(kOutlineColor);
    for (const ofxCvBlob& blob : blobs) {
        ofNoFill();
        ofBeginShape();
        for (int k = 0; k < blob.pointCount; ++k) ofVertex(blob.points[k].x, blob.points[k].y);
        ofEndShape(false);
    }
    glPopMatrix();
    ofPopStyle();
}

void atopaDebuxos::draw(float x, float y) {
    draw(x, y, static_cast<float>(inputWidth), static_cast<float>(inputHeight));
}

void atopaDebuxos::draw() { draw(0, 0, static_cast<float>(inputWidth), static_cast<float>(inputHeight)); }

void atopaDebuxos::draw(const ofVec3f& point) { draw(point.x, point.y); }

void atopaDebuxos::draw(const ofRectangle& rect) { draw(rect.x, rect.y, rect.width, rect.height); }

float atopaDebuxos::getHeight() { return static_cast<float>(inputHeight); }

float atopaDebuxos::getWidth() { return static_cast<float>(inputWidth); }

// ---- anchor ----

void atopaDebuxos::setAnchorPercent(float xPct, float yPct) {
    anchor.x = xPct;
    anchor.y = yPct;
    anchorIsFraction = true;
}

void atopaDebuxos::setAnchorPoint(int x, int y) {
    anchor.x = static_cast<float>(x);
    anchor.y = static_cast<float>(y);
    anchorIsFraction = false;
}

void atopaDebuxos::resetAnchor() {
    anchor.set(0, 0, 0);
    anchorIsFraction = false;
}
