// The kit's 2D drawing over OpenGL's fixed-function pipeline, in the window's drawing space:
// one unit per window pixel, origin at the top-left corner, y downward. Outlines are one unit wide.
// Lines and outlines run through pixel centres: a vertex at (x, y) lights the pixel that holds it, also
// under a scale, and an outlined rectangle lies on the border pixels the filled one would cover.
// The current style (colour, fill mode) is the kit's own state; ofPushStyle/ofPopStyle save and restore it.
#pragma once

#include <string>

struct ofColor {
    int r = 255, g = 255, b = 255, a = 255;
};

struct ofStyle {
    ofColor color;
    bool bFill = true;
};

// The frame's background: the kit clears the window to it before each draw.
void ofBackground(int r, int g, int b, int a = 255);
ofColor ofGetBackground();
// Clears the current viewport to the background colour (the frame loop calls it).
void ofClearToBackground();
// Sets the viewport and the drawing space for a w x h window (the frame loop calls it).
void ofSetupScreen(int w, int h);

void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);
void ofSetHexColor(int hex);  // 0xRRGGBB, opaque
void ofFill();
void ofNoFill();
bool ofGetFill();
const ofStyle& ofGetStyle();
void ofPushStyle();
void ofPopStyle();

void ofRect(float x, float y, float w, float h);  // top-left corner mode
void ofCircle(float x, float y, float radius);    // a polygon of 20 segments
void ofLine(float x1, float y1, float x2, float y2);

void ofBeginShape();
void ofVertex(float x, float y);
void ofEndShape(bool close = false);

void ofEnableSmoothing();
void ofDisableSmoothing();
void ofEnableAlphaBlending();  // source alpha, one minus source alpha
void ofDisableAlphaBlending();

// A fixed 8 x 13 bitmap font: each character advances 8 units, standing on the baseline y.
void ofDrawBitmapString(const std::string& text, float x, float y);
