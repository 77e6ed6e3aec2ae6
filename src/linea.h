// A marker: ties one blob in camera space (320 x 240 pixels) to a mark drawn in projection space
// (window pixels). It keeps the blob's centroid and box, which later blobs are tested against, the
// projected position and box, which shape the drawing, and whether a blob placed or moved it since
// the marker set's last reset. A new marker is all zeros, its flag false.
// Drawing: two opaque white marks, each a disc of radius 5 (in the caller's fill mode) with a vertical
// bar as long as the projected box is high, one at pos and one the projected box's width to its left.
// Smoothing and alpha blending are off after a draw.
#pragma once

#include "ofBaseApp.h"
#include "ofRectangle.h"
#include "ofVec3f.h"

class linea : public ofBaseApp {
public:
    ofVec3f blobOrigen;  // camera space
    ofRectangle blobRect;  // camera space; the inside test works on it
    ofVec3f pos;  // projection space, with the marker set's x offset
    ofRectangle projRect;  // projection space, no offset; only its size is drawn
    // The marker set sets the flag before it stores a marker; false until then, so a copy reads a value.
    bool bUpdated = false;

    ~linea() override = default;

    void setUpdated(bool updated);
    bool getUpdated();
    // Strictly inside blobRect on all four sides, in single precision; p.z plays no part.
    bool isInsideMe(ofVec3f p);
    void setBlobOrigen(ofVec3f centroid, ofRectangle box);
    void set(ofVec3f position, ofRectangle box);
    void draw() override;
};
