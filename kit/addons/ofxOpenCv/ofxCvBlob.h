// One blob found in a mask: its measures in the mask's pixels.
#pragma once

#include <vector>

#include "ofRectangle.h"
#include "ofVec3f.h"

class ofxCvBlob {
public:
    float area = 0;
    float perimeter = 0;
    ofRectangle boundingBox;
    ofVec3f centroid;
    bool isHole = false;
    std::vector<ofVec3f> points;
    int pointCount = 0;
};
