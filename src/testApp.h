// The application the kit runs: it owns the colour tracker and the settings document, starts the
// tracker with the saved tuning, runs it every frame, and saves the tuning on "o" (colour values)
// and "l" (warp corners); "i" switches between window and full screen.
#pragma once

#include "colorTracking.h"
#include "ofMain.h"
#include "ofxXmlSettings.h"

class testApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;

    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    void windowResized(int w, int h) override;
    void dragEvent(ofDragInfo dragInfo) override;
    void gotMessage(ofMessage msg) override;

    colorTracking tracker;
    ofxXmlSettings settings;
};
