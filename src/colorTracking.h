// The colour tracker: owns the camera, the images of the colour pipeline, the blob finder and the
// marker set, and holds the six colour values, the warp quadrilateral, the view flags and the drag.
//
// Calling order: setup(), setupHsbValues(), setupWarpValues(); then update() and draw() per frame and
// the input events. Colour values are in the HSV conversion's units (hue 0-180, saturation and
// brightness 0-255) and are stored as given, even outside those ranges. Corners are camera pixels,
// top left, top right, bottom right, bottom left; the default quadrilateral is the whole 320 x 240 image.
//
// Input: "1" to "4" choose the view; "a"/"z", "s"/"x", "d"/"c" step hue, sat and bri, and "f"/"v",
// "g"/"b", "h"/"n" the three half-widths, by one within 0-180, 0-250, 0-250, 0-180, 0-100, 0-100;
// "p" opens the camera settings. A press within 9 pixels of a corner on both axes grabs it for
// dragging (the drag is not clamped); elsewhere in the camera view it picks hue, sat and bri there.
#pragma once

#include <memory>

#include "atopaDebuxos.h"
#include "imageProjection.h"
#include "ofMain.h"
#include "ofxOpenCv.h"

class colorTracking : public ofBaseApp {
public:
    colorTracking();
    ~colorTracking() override;
    colorTracking(const colorTracking&) = delete;
    colorTracking& operator=(const colorTracking&) = delete;

    void setup() override;
    void update() override;
    void draw() override;
    void keyPressed(int key) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;

    void setupHsbValues(int hue, int sat, int bri, int anchoHue, int anchoSat, int anchoBri);
    void setupWarpValues(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // hue, sat, bri, anchoHue, anchoSat, anchoBri: a copy that belongs to the caller.
    std::unique_ptr<int[]> getHsbValues() const;
    // x and y of the four source corners in corner order, truncated toward zero (beyond the int
    // range, its nearest limit): the caller's copy.
    std::unique_ptr<int[]> getWarpValues() const;

    void drawWarpIn();

    // The blob finder's arguments every frame: outer contours of more than kMinBlobArea square pixels
    // and less than half the image, approximated, at most kMaxBlobs of them, largest first.
    static constexpr int kMinBlobArea = 50;
    static constexpr int kMaxBlobs = 10;

    // The members are open to the display and the tests, as the kit's images are.
    ofVideoGrabber grabber;
    ofxCvColorImage colorImg;
    ofxCvColorImage hsvImg;
    ofxCvGrayscaleImage hueImg;
    ofxCvGrayscaleImage satImg;
    ofxCvGrayscaleImage briImg;
    ofxCvGrayscaleImage maskImg;
    ofxCvGrayscaleImage grayImg;
    ofxCvGrayscaleImage grayWarped;
    ofxCvGrayscaleImage maskWarped;
    atopaDebuxos finder;
    imageProjection projection;

    std::unique_ptr<ofVec3f[]> warpSrc;
    std::unique_ptr<ofVec3f[]> warpDst;
    int selectedCorner = 0;
    bool bDragging = false;
    int camWidth = 0;
    int camHeight = 0;
    int hue = 0;
    int sat = 0;
    int bri = 0;
    int anchoHue = 0;
    int anchoSat = 0;
    int anchoBri = 0;
    bool bShowHsv = false;
    bool bShowSat = false;
    bool bShowHue = false;
    bool bShowCamera = true;
    // The six value lines as the display draws them, from a texture remade when one of them changes.
    ofBitmapTextCache valueLines;

private:
    void buildPlanesAndMask();
};
