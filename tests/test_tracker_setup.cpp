// The tracker's set-up and the values it hands back.
#include <gtest/gtest.h>

#include <limits>

#include "colorTracking.h"
#include "ofSyntheticCamera.h"

namespace {
// Logging is silenced while setup runs, so the lines it writes when no camera is found stay out of
// the test output; afterwards the level is set to notice, not to whatever it was before.
void setUpWithoutCamera(colorTracking& t) {
    ofSetLogLevel(OF_LOG_SILENT);
    t.setup();
    ofSetLogLevel(OF_LOG_NOTICE);
}
}  // namespace

// Even when no camera opens, setup fixes the camera size at 320 x 240 and allocates every working
// image at that size, while the grabber hands out no pixel buffer.
TEST(ColorTracking_Setup, WithoutCameraAllocatesEverythingAtCameraSize) {
    colorTracking t;
    setUpWithoutCamera(t);
    EXPECT_EQ(t.camWidth, 320);
    EXPECT_EQ(t.camHeight, 240);
    EXPECT_TRUE(t.bShowCamera);
    EXPECT_FALSE(t.bShowHsv || t.bShowHue || t.bShowSat || t.bDragging);
    EXPECT_EQ(t.grabber.getPixels(), nullptr);
    for (ofxCvImage* img : std::initializer_list<ofxCvImage*>{&t.colorImg, &t.hsvImg, &t.hueImg, &t.satImg,
                                                               &t.briImg, &t.maskImg, &t.grayImg, &t.grayWarped,
                                                               &t.maskWarped}) {
        EXPECT_TRUE(img->bAllocated);
        EXPECT_EQ(img->width, 320);
        EXPECT_EQ(img->height, 240);
    }
}

TEST(ColorTracking_Values, GettersReturnCallerOwnedCopiesOfWhatWasStored) {
    colorTracking t;
    setUpWithoutCamera(t);
    t.setupHsbValues(-10, 300, 30, 4, 5, 6);
    t.setupWarpValues(-10, -10, 400, 0, 400, 300, 0, 300);

    std::unique_ptr<int[]> a = t.getHsbValues();
    std::unique_ptr<int[]> b = t.getHsbValues();
    // Each call builds a new array, so two calls never share storage, and writing into one changes
    // neither the other nor the stored hue.
    EXPECT_NE(a.get(), b.get());
    a[0] = 99;
    const int hsb[6] = {-10, 300, 30, 4, 5, 6};
    // Values outside the usual colour ranges, such as -10 and 300, come back as stored, with no
    // clamping.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], hsb[i]) << i;
    EXPECT_EQ(t.hue, -10);

    std::unique_ptr<int[]> w = t.getWarpValues();
    const int warp[8] = {-10, -10, 400, 0, 400, 300, 0, 300};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], warp[i]) << i;
}

TEST(ColorTracking_Values, WarpValuesTruncateTowardZeroAndDestinationFollowsCameraSize) {
    colorTracking t;
    setUpWithoutCamera(t);
    t.setupWarpValues(1, 2, 3, 4, 5, 6, 7, 8);
    ofVec3f* first = t.warpSrc.get();
    t.setupWarpValues(0, 0, 320, 0, 320, 240, 0, 240);
    // A second call replaces the source corners with a new array rather than writing into the old
    // one.
    EXPECT_NE(t.warpSrc.get(), first);
    const ofVec3f dst[4] = {{0, 0, 0}, {320, 0, 0}, {320, 240, 0}, {0, 240, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(t.warpDst[k], dst[k]);
        EXPECT_EQ(t.warpSrc[k], dst[k]);
    }
    // Turning floats into ints truncates toward zero, so 2.9 gives 2 and -2.9 gives -2 rather than
    // -3.
    t.warpSrc[0].set(2.9f, -2.9f);
    std::unique_ptr<int[]> w = t.getWarpValues();
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[1], -2);
}

TEST(ColorTracking_Values, WarpValuesBeyondTheIntRangeGiveItsNearestLimit) {
    colorTracking t;
    setUpWithoutCamera(t);
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // 2147483647 is stored as the float 2147483648; 2147483520 is the largest float below it.
    t.setupWarpValues(kMax, kMin, 2147483520, -2147483520, 0, 0, 0, 0);
    // Values far beyond the int range, and both infinities, are limited to the nearest int rather
    // than wrapping.
    t.warpSrc[2].set(1e30f, -1e30f);
    t.warpSrc[3].set(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    std::unique_ptr<int[]> w = t.getWarpValues();
    const int expected[8] = {kMax, kMin, 2147483520, -2147483520, kMax, kMin, kMax, kMin};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], expected[i]) << i;
}
