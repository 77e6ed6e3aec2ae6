// The marker set: maps blobs from camera space (320 x 240 pixels) into projection space (1024 x 768,
// drawn in window pixels xOffset to the right, 1024 after setup) and keeps a marker there from frame
// to frame. While the set is empty, the first blob handed in creates a marker at its place; while it
// holds one, each blob whose centroid lies strictly inside the marker's blob box moves it there and
// writes "hai un blob dentro desta linea" to standard output, without a line end. reset(), at the
// start of each frame, drops the markers that no blob placed or moved since the previous reset; the
// key 'u' drops them all. Every frame: reset, creaDebuxos for each blob largest first, draw.
#pragma once

#include <vector>

#include "linea.h"
#include "ofBaseApp.h"
#include "ofRectangle.h"
#include "ofVec3f.h"

class imageProjection : public ofBaseApp {
public:
    std::vector<linea> lineas;  // in creation order
    int xOffset = 0;  // added to the x of every marker position; setup gives it its value
    int lineaCount = 0;  // the size of lineas after every change

    ~imageProjection() override = default;

    void setup() override;
    void draw() override;
    void keyPressed(int key) override;

    void reset();
    // One blob's centroid and bounding box, camera space.
    void creaDebuxos(ofVec3f centroid, ofRectangle box);
    // A box in camera space mapped into projection space, without the x offset.
    ofRectangle reubicarRectangulo(ofRectangle box);

private:
    ofVec3f projectedPosition(ofVec3f centroid) const;
};
