#include "colorTracking.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <cstdint>
#include <cstdio>
#include <limits>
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
// value the settings file can hold overflows; low above high when no byte value lies within it.
struct ByteRange {
    uchar low;
    uchar high;
};

ByteRange byteRange(int target, int halfWidth) {
    int64_t low = static_cast<int64_t>(target) - halfWidth;
    int64_t high = static_cast<int64_t>(target) + halfWidth;
    if (low > high || high < 0 || low > 255) return {1, 0};
    return {static_cast<uchar>(low < 0 ? 0 : low), static_cast<uchar>(high > 255 ? 255 : high)};
}

bool within(uchar v, ByteRange r) { return r.low <= v && v <= r.high; }

// One row of n HSV pixels into its three planes and its mask, 255 where all three channels lie
// within their ranges, else 0: 16 pixels at a time where the build has vector code, the rest one by one.
void splitAndTestRow(const uchar* hsv, uchar* planes[3], uchar* mask, int n, const ByteRange ranges[3]) {
    int i = 0;
#if CV_SIMD128
    cv::v_uint8x16 low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        low[c] = cv::v_setall_u8(ranges[c].low);
        high[c] = cv::v_setall_u8(ranges[c].high);
    }
    for (; i + 16 <= n; i += 16) {
        cv::v_uint8x16 v[3];
        cv::v_load_deinterleave(hsv + 3 * i, v[0], v[1], v[2]);
        cv::v_uint8x16 in = cv::v_setall_u8(0xFF);
        for (int c = 0; c < 3; ++c) {
            cv::v_store(planes[c] + i, v[c]);
            in = in & (v[c] >= low[c]) & (v[c] <= high[c]);
        }
        cv::v_store(mask + i, in);
    }
#endif
    for (; i < n; ++i) {
        const uchar* p = hsv + 3 * i;
        for (int c = 0; c < 3; ++c) planes[c][i] = p[c];
        mask[i] = within(p[0], ranges[0]) && within(p[1], ranges[1]) && within(p[2], ranges[2]) ? 255 : 0;
    }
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
    // A corner loaded as 2147483647 is the float 2147483648, one past the int range, where a plain
    // conversion is undefined: such values go to the nearest limit instead.
    auto toInt = [](float v) {
        constexpr float kIntRangeEnd = 2147483648.0f;
        if (v >= kIntRangeEnd) return std::numeric_limits<int>::max();
        if (v < -kIntRangeEnd) return std::numeric_limits<int>::min();
        return v == v ? static_cast<int>(v) : 0;
    };
    std::unique_ptr<int[]> values(new int[8]);
    for (int k = 0; k < 4; ++k) {
        values[2 * k] = toInt(warpSrc[k].x);
        values[2 * k + 1] = toInt(warpSrc[k].y);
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
    // A copy converted in place, in one step.
    hsvImg.convertRgbToHsv(colorImg);
    buildPlanesAndMask();
    maskImg.dilate();
    // Both warps share the corners: one pass over one map warps grayImg and maskImg.
    grayWarped.warpIntoMe(grayImg, maskWarped, maskImg, warpSrc.get(), warpDst.get());
    finder.findContours(maskWarped, kMinBlobArea, camWidth * camHeight / 2, kMaxBlobs, false, true);
    projection.reset();
    for (int i = 0; i < finder.blobCount; ++i) {
        projection.creaDebuxos(finder.blobs[i].centroid, finder.blobs[i].boundingBox);
    }
}

// hueImg, satImg and briImg from hsvImg's channels and, in the same pass, maskImg: 255 where hue,
// saturation and brightness each lie within target +/- half-width (ends included, hue not wrapped),
// else 0. Images of other sizes go to the kit's split, which reports them, and leave the mask alone.
void colorTracking::buildPlanesAndMask() {
    ofxCvGrayscaleImage* planeImages[3] = {&hueImg, &satImg, &briImg};
    const cv::Mat hsv = hsvImg.roiView();
    bool sized = hsvImg.bAllocated && maskImg.bAllocated && maskImg.roiView().size() == hsv.size();
    for (ofxCvGrayscaleImage* image : planeImages)
        sized = sized && image->bAllocated && image->roiView().size() == hsv.size();
    if (!sized) {
        hsvImg.convertToGrayscalePlanarImages(hueImg, satImg, briImg);
        return;
    }
    const ByteRange ranges[3] = {byteRange(hue, anchoHue), byteRange(sat, anchoSat), byteRange(bri, anchoBri)};
    cv::Mat planes[3] = {hueImg.roiView(), satImg.roiView(), briImg.roiView()};
    cv::Mat mask = maskImg.roiView();
    for (int y = 0; y < hsv.rows; ++y) {
        uchar* rows[3] = {planes[0].ptr<uchar>(y), planes[1].ptr<uchar>(y), planes[2].ptr<uchar>(y)};
        splitAndTestRow(hsv.ptr<uchar>(y), rows, mask.ptr<uchar>(y), hsv.cols, ranges);
    }
    for (ofxCvGrayscaleImage* image : planeImages) image->flagImageChanged();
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
        std::snprintf(line, sizeof line, "%s%d%s", kValueLines[k].label, values[k], kValueLines[k].keys);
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
