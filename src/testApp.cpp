/*
 * Runs the tracker from the kit's callbacks and ties it to the settings file. setup reads the
 * fourteen keys, hsbKeys then warpKeys, into the tracker, and each save key writes the tracker's
 * current values for one group back before saving. Mouse events pass through unchanged.
 */
#include "testApp.h"

#include <array>
#include <memory>

#include "settingsKeys.h"

namespace {
constexpr int kKeySaveColours = 'o';
constexpr int kKeySaveCorners = 'l';
constexpr int kKeyFullscreen = 'i';
}  // namespace

void testApp::setup() {
    ofSetVerticalSync(true);
    ofBackground(0, 0, 0, 255);
    // tracker.setup must come first: it sets camWidth and camHeight, which setupWarpValues uses
    // for the destination corners.
    tracker.setup();
    // The saved tuning; a missing or damaged file leaves the defaults of the keys it lacks.
    settings.loadFile(settingsFileName);
    std::array<int, hsbKeys.size()> hsb{};
    for (std::size_t i = 0; i < hsbKeys.size(); ++i) {
        hsb[i] = settings.getValue(hsbKeys[i].tag, hsbKeys[i].defaultValue, 0);
    }
    tracker.setupHsbValues(hsb[0], hsb[1], hsb[2], hsb[3], hsb[4], hsb[5]);
    std::array<int, warpKeys.size()> warp{};
    for (std::size_t i = 0; i < warpKeys.size(); ++i) {
        warp[i] = settings.getValue(warpKeys[i].tag, warpKeys[i].defaultValue, 0);
    }
    tracker.setupWarpValues(warp[0], warp[1], warp[2], warp[3], warp[4], warp[5], warp[6], warp[7]);
}

void testApp::update() { tracker.update(); }

void testApp::draw() {
    tracker.draw();
    // Drawn after tracker.draw, so the quadrilateral lies over the camera view; it ends on the
    // disc colour, which tracker.draw resets.
    tracker.drawWarpIn();
}

void testApp::keyPressed(int key) {
    tracker.keyPressed(key);
    // Each save updates one group in the document, which still holds the other group's loaded or
    // last saved values, and then writes the whole file.
    if (key == kKeySaveColours) {
        std::unique_ptr<int[]> hsb = tracker.getHsbValues();
        for (std::size_t i = 0; i < hsbKeys.size(); ++i) settings.setValue(hsbKeys[i].tag, hsb[i], 0);
        settings.saveFile(settingsFileName);
    } else if (key == kKeySaveCorners) {
        std::unique_ptr<int[]> warp = tracker.getWarpValues();
        for (std::size_t i = 0; i < warpKeys.size(); ++i) settings.setValue(warpKeys[i].tag, warp[i], 0);
        settings.saveFile(settingsFileName);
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
