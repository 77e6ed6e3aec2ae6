#include "testApp.h"

namespace {
constexpr int kKeySaveColours = 'o';
constexpr int kKeySaveCorners = 'l';
constexpr int kKeyFullscreen = 'i';
}  // namespace

void testApp::setup() {
    ofSetVerticalSync(true);
    ofBackground(0, 0, 0, 255);
    tracker.setup();
    // The saved tuning: until the settings file is read here, the defaults.
    tracker.setupHsbValues(5, 5, 5, 5, 5, 5);
    tracker.setupWarpValues(0, 0, 320, 0, 320, 240, 0, 240);
}

void testApp::update() { tracker.update(); }

void testApp::draw() {
    tracker.draw();
    tracker.drawWarpIn();
}

void testApp::keyPressed(int key) {
    tracker.keyPressed(key);
    if (key == kKeySaveColours) {
        // save the six colour values.
    } else if (key == kKeySaveCorners) {
        // save the eight corner coordinates.
    } else if (key == kKeyFullscreen) {
        ofToggleFullscreen();
    }
}

void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int x, int y, int button) { tracker.mouseDragged(x, y, button); }
void testApp::mousePressed(int x, int y, int button) { tracker.mousePressed(x, y, button); }
void testApp::mouseReleased(int x, int y, int button) { tracker.mouseReleased(x, y, button); }
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
