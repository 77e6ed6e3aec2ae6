/*
 * Stores the two views of a marker and draws it; the inside test reads only the camera-space box,
 * and the drawing reads only the projected position and the projected box size.
 */
#include "linea.h"

#include "ofGraphics.h"

namespace {
constexpr float kMarkRadius = 5;
}  // namespace

void linea::setUpdated(bool updated) { bUpdated = updated; }

bool linea::getUpdated() { return bUpdated; }

bool linea::isInsideMe(ofVec3f p) {
    const ofRectangle& b = blobRect;
    // Each comparison with a NaN is false, so such a point is outside.
    return b.x < p.x && p.x < b.x + b.width && b.y < p.y && p.y < b.y + b.height;
}

void linea::setBlobOrigen(ofVec3f centroid, ofRectangle box) {
    blobOrigen = centroid;
    blobRect = box;
}

void linea::set(ofVec3f position, ofRectangle box) {
    pos = position;
    projRect = box;
}

void linea::draw() {
    ofEnableSmoothing();
    ofEnableAlphaBlending();
    ofSetColor(255, 255, 255, 255);
    // The bar is centred on pos.y: a projected height of 100 runs from pos.y - 50 to pos.y + 50.
    float top = pos.y + projRect.height * -0.5f;
    float bottom = pos.y + projRect.height * 0.5f;
    ofCircle(pos.x, pos.y, kMarkRadius);
    ofLine(pos.x, top, pos.x, bottom);
    float left = pos.x - projRect.width;
    ofCircle(left, pos.y, kMarkRadius);
    ofLine(left, top, left, bottom);
    ofDisableAlphaBlending();
    ofDisableSmoothing();
}
