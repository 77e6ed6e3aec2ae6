#include "colorTracking.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
constexpr int kCamWidth = 320;
constexpr int kCamHeight = 240;

// The debug display: the value lines under the images, the quadrilateral over the camera view.
constexpr int kValueTextColor = 0x777777;
constexpr int kQuadOutlineColor = 0x33DD44;
constexpr int kCornerDiscColor = 0x3344FF;
constexpr float kCornerDiscRadius = 5;
constexpr float kValueTextX = 10;
constexpr int kValueLineSpacing = 20;

struct ValueLine {
    const char* label;
    const char* keys;  // the value's up and down keys
};
const ValueLine kValueLines[6] = {
    {"Hue: ", " (a, z)"},       {"Sat: ", " (s, x)"},       {"Bri: ", " (d, c)"},
    {"Hue Ancho: ", " (f, v)"}, {"Sat Ancho: ", " (g, b)"}, {"Bri Ancho: ", " (h, n)"},
};

// A target +/- half-width range as bounds on an 8-bit channel, formed in 64 bits so that no
// value the settings file can hold overflows. Empty when no byte value lies within it.
struct ByteRange {
    int low;
    int high;
    bool empty;
};

ByteRange byteRange(int target, int halfWidth) {
    int64_t low = static_cast<int64_t>(target) - halfWidth;
    int64_t high = static_cast<int64_t>(target) + halfWidth;
    if (low > high || high < 0 || low > 255) return {0, 0, true};
    return {static_cast<int>(low < 0 ? 0 : low), static_cast<int>(high > 255 ? 255 : high), false};
}

// The view keys, each choosing the image drawn at the origin.
constexpr int kKeyCameraView = '1';
constexpr int kKeyHsvView = '2';
constexpr int kKeyHueView = '3';
constexpr int kKeySatView = '4';
constexpr int kKeyFirstView = kKeyCameraView;
constexpr int kKeyLastView = kKeySatView;
constexpr int kKeyCameraSettings = 'p';

// A colour value that two keys step by one, between 0 and its highest value.
struct ValueKey {
    int up;
    int down;
    int colorTracking::*value;
    int highest;
};
constexpr ValueKey kValueKeys[] = {
    {'a', 'z', &colorTracking::hue, 180},      {'s', 'x', &colorTracking::sat, 250},
    {'d', 'c', &colorTracking::bri, 250},      {'f', 'v', &colorTracking::anchoHue, 180},
    {'g', 'b', &colorTracking::anchoSat, 100}, {'h', 'n', &colorTracking::anchoBri, 100},
};

// A press grabs a corner when strictly closer than this on both axes: a 19 x 19 pixel square.
constexpr float kCornerReach = 10;
}  // namespace

colorTracking::colorTracking() = default;

colorTracking::~colorTracking() = default;

void colorTracking::setup() {
    camWidth = kCamWidth;
    camHeight = kCamHeight;
    bShowHue = false;
    bShowSat = false;
    bShowHsv = false;
    bShowCamera = true;
    bDragging = false;
    grabber.initGrabber(camWidth, camHeight, true);
    colorImg.allocate(camWidth, camHeight);
    hsvImg.allocate(camWidth, camHeight);
    hueImg.allocate(camWidth, camHeight);
    satImg.allocate(camWidth, camHeight);
    briImg.allocate(camWidth, camHeight);
    grayImg.allocate(camWidth, camHeight);
    grayWarped.allocate(camWidth, camHeight);
    maskImg.allocate(camWidth, camHeight);
    maskWarped.allocate(camWidth, camHeight);
    projection.setup();
}

void colorTracking::setupHsbValues(int hue_, int sat_, int bri_, int anchoHue_, int anchoSat_, int anchoBri_) {
    hue = hue_;
    sat = sat_;
    bri = bri_;
    anchoHue = anchoHue_;
    anchoSat = anchoSat_;
    anchoBri = anchoBri_;
}

void colorTracking::setupWarpValues(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    std::unique_ptr<ofVec3f[]> src(new ofVec3f[4]);
    src[0].set(static_cast<float>(x1), static_cast<float>(y1), 0);
    src[1].set(static_cast<float>(x2), static_cast<float>(y2), 0);
    src[2].set(static_cast<float>(x3), static_cast<float>(y3), 0);
    src[3].set(static_cast<float>(x4), static_cast<float>(y4), 0);
    warpSrc = std::move(src);

    float w = static_cast<float>(camWidth);
    float h = static_cast<float>(camHeight);
    std::unique_ptr<ofVec3f[]> dst(new ofVec3f[4]);
    dst[0].set(0, 0, 0);
    dst[1].set(w, 0, 0);
    dst[2].set(w, h, 0);
    dst[3].set(0, h, 0);
    warpDst = std::move(dst);
}

std::unique_ptr<int[]> colorTracking::getHsbValues() const {
    std::unique_ptr<int[]> values(new int[6]{hue, sat, bri, anchoHue, anchoSat, anchoBri});
    return values;
}

std::unique_ptr<int[]> colorTracking::getWarpValues() const {
    std::unique_ptr<int[]> values(new int[8]);
    for (int k = 0; k < 4; ++k) {
        values[2 * k] = static_cast<int>(warpSrc[k].x);
        values[2 * k + 1] = static_cast<int>(warpSrc[k].y);
    }
    return values;
}

void colorTracking::update() {
    grabber.update();
    unsigned char* pixels = grabber.getPixels();
    // No camera: nothing to work on, and nothing is touched.
    if (pixels == nullptr) return;

    colorImg.setFromPixels(pixels, camWidth, camHeight);
    grayImg = colorImg;
    grayWarped.warpIntoMe(grayImg, warpSrc.get(), warpDst.get());
    // A copy converted in place, in one step.
    hsvImg.convertRgbToHsv(colorImg);
    hsvImg.convertToGrayscalePlanarImages(hueImg, satImg, briImg);
    buildMask();
    maskImg.dilate();
    maskWarped.warpIntoMe(maskImg, warpSrc.get(), warpDst.get());
    finder.findContours(maskWarped, kMinBlobArea, camWidth * camHeight / 2, kMaxBlobs, false, true);
    projection.reset();
    for (int i = 0; i < finder.blobCount; ++i) {
        projection.creaDebuxos(finder.blobs[i].centroid, finder.blobs[i].boundingBox);
    }
}

// 255 where hue, saturation and brightness each lie within target +/- half-width (ends included,
// hue not wrapped), else 0. The three planes are hsvImg's channels, so one range test over the
// HSV image gives the same bytes as testing the planes pixel by pixel.
void colorTracking::buildMask() {
    ByteRange h = byteRange(hue, anchoHue);
    ByteRange s = byteRange(sat, anchoSat);
    ByteRange b = byteRange(bri, anchoBri);
    cv::Mat mask = maskImg.roiView();
    if (h.empty || s.empty || b.empty) {
        mask.setTo(cv::Scalar::all(0));
    } else {
        cv::inRange(hsvImg.roiView(), cv::Scalar(h.low, s.low, b.low), cv::Scalar(h.high, s.high, b.high), mask);
    }
    maskImg.flagImageChanged();
}

void colorTracking::draw() {
    // Images are multiplied by the current colour; the last frame ended on the corner discs' blue.
    ofSetColor(255, 255, 255);
    if (bShowCamera) colorImg.draw(0, 0);
    if (bShowHsv) hsvImg.draw(0, 0);
    if (bShowHue) hueImg.draw(0, 0);
    if (bShowSat) satImg.draw(0, 0);
    grayWarped.draw(static_cast<float>(camWidth), 0);
    maskWarped.draw(static_cast<float>(2 * camWidth), 0);
    finder.draw(static_cast<float>(2 * camWidth), 0, static_cast<float>(finder.inputWidth),
                static_cast<float>(finder.inputHeight));

    ofFill();
    ofSetHexColor(kValueTextColor);
    const int values[6] = {hue, sat, bri, anchoHue, anchoSat, anchoBri};
    for (int k = 0; k < 6; ++k) {
        // Composed in place: the lines' texture is remade only when one of them reads differently.
        char line[64];
        std::snprintf(line, sizeof line, "%s%s%s", kValueLines[k].label, ofToString(values[k]).c_str(),
                      kValueLines[k].keys);
        valueLines.setLine(k, line, kValueTextX, static_cast<float>(camHeight + kValueLineSpacing * (k + 1)));
    }
    valueLines.draw();
    projection.draw();
}

void colorTracking::drawWarpIn() {
    ofSetHexColor(kQuadOutlineColor);
    ofNoFill();
    ofBeginShape();
    for (int k = 0; k < 4; ++k) ofVertex(warpSrc[k].x, warpSrc[k].y);
    ofEndShape(true);
    ofFill();
    ofSetHexColor(kCornerDiscColor);
    for (int k = 0; k < 4; ++k) ofCircle(warpSrc[k].x, warpSrc[k].y, kCornerDiscRadius);
    ofNoFill();
}

void colorTracking::keyPressed(int key) {
    // The marker set sees every key first.
    projection.keyPressed(key);
    if (key >= kKeyFirstView && key <= kKeyLastView) {
        bShowCamera = key == kKeyCameraView;
        bShowHsv = key == kKeyHsvView;
        bShowHue = key == kKeyHueView;
        bShowSat = key == kKeySatView;
    }
    for (const ValueKey& k : kValueKeys) {
        int& value = this->*k.value;
        // Compared before stepping, so that no step overflows and a value beyond its bounds comes
        // back from the side it left only.
        if (key == k.up) value = value < k.highest ? value + 1 : k.highest;
        if (key == k.down) value = value > 0 ? value - 1 : 0;
    }
    if (key == kKeyCameraSettings) grabber.videoSettings();
}

void colorTracking::mousePressed(int x, int y, int button) {
    (void)button;
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    // No break: where several corners are within reach, the last in corner order is grabbed.
    for (int i = 0; i < 4; ++i) {
        const ofVec3f& c = warpSrc[i];
        if (c.x - kCornerReach < px && px < c.x + kCornerReach && c.y - kCornerReach < py && py < c.y + kCornerReach) {
            selectedCorner = i;
            bDragging = true;
        }
    }
    // Presses left of or above the window, which some platforms report, lie outside the view too.
    bool inCameraView = x >= 0 && y >= 0 && x < camWidth && y < camHeight;
    if (inCameraView && !bDragging) {
        int k = y * camWidth + x;
        hue = hueImg.getPixels()[k];
        sat = satImg.getPixels()[k];
        bri = briImg.getPixels()[k];
    }
}

void colorTracking::mouseDragged(int x, int y, int button) {
    (void)button;
    if (!bDragging) return;
    // The corner goes to the pointer itself, unclamped; z stays.
    warpSrc[selectedCorner].x = static_cast<float>(x);
    warpSrc[selectedCorner].y = static_cast<float>(y);
}

void colorTracking::mouseReleased(int x, int y, int button) {
    (void)x;
    (void)y;
    (void)button;
    bDragging = false;
}
