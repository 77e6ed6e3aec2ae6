// The per-frame colour pipeline on frames handed in through the synthetic camera.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cstdint>
#include <random>

#include "trackerFixture.h"

namespace {
// Two images count as equal only when their sizes agree and the largest absolute difference over
// every element and channel is zero; cv::norm needs both images to share a type.
bool equal(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }

// A frame of random colours, the same for every run.
std::vector<unsigned char> noiseFrame(unsigned seed) {
    // std::mt19937 is fixed by the standard, so a seed gives the same bytes on every platform;
    // each byte is the low 8 bits of one draw.
    std::mt19937 rng(seed);
    std::vector<unsigned char> f(320 * 240 * 3);
    for (auto& v : f) v = static_cast<unsigned char>(rng() & 0xFF);
    return f;
}

// The mask as its definition reads, pixel by pixel over the three channels, in wide integers.
cv::Mat expectedMask(const colorTracking& t) {
    cv::Mat hsv;
    cv::Mat rgb = t.colorImg.getCvImage();
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    cv::Mat mask(240, 320, CV_8UC1);
    // The bounds are computed in 64 bits so extreme targets and half-widths cannot overflow. For
    // example, INT_MAX plus INT_MAX gives 4294967294, and a negative half-width such as 90 with -1
    // gives the empty range 91 to 89.
    auto within = [](int v, int target, int half) {
        return int64_t(target) - half <= v && v <= int64_t(target) + half;
    };
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            cv::Vec3b p = hsv.at<cv::Vec3b>(y, x);
            bool in = within(p[0], t.hue, t.anchoHue) && within(p[1], t.sat, t.anchoSat) &&
                      within(p[2], t.bri, t.anchoBri);
            mask.at<uchar>(y, x) = in ? 255 : 0;
        }
    cv::Mat dilated;
    // An empty kernel means cv::dilate's default 3x3 square with one pass, so each matching pixel
    // also marks its eight neighbours.
    cv::dilate(mask, dilated, cv::Mat());
    return dilated;
}
}  // namespace

TEST_F(TrackerTest, Pipeline_FillsEveryImageFromTheFrame) {
    feed(noiseFrame(1));
    // The same seed regenerates the fed frame, and the Mat wraps the vector's bytes without
    // copying them.
    std::vector<unsigned char> frame = noiseFrame(1);
    cv::Mat rgb(240, 320, CV_8UC3, frame.data());
    EXPECT_TRUE(equal(tracker.colorImg.getCvImage(), rgb));

    cv::Mat gray, hsv, planes[3];
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    cv::split(hsv, planes);
    EXPECT_TRUE(equal(tracker.grayImg.getCvImage(), gray));
    EXPECT_TRUE(equal(tracker.hsvImg.getCvImage(), hsv));
    EXPECT_TRUE(equal(tracker.hueImg.getCvImage(), planes[0]));
    EXPECT_TRUE(equal(tracker.satImg.getCvImage(), planes[1]));
    EXPECT_TRUE(equal(tracker.briImg.getCvImage(), planes[2]));
}

// The corners are left as the fixture sets them, and with those corners the warp must change no
// pixel of either image.
TEST_F(TrackerTest, Pipeline_IdentityWarpKeepsImagesAsTheyAre) {
    tracker.setupHsbValues(90, 128, 128, 60, 100, 100);
    feed(noiseFrame(2));
    EXPECT_TRUE(equal(tracker.grayWarped.getCvImage(), tracker.grayImg.getCvImage()));
    EXPECT_TRUE(equal(tracker.maskWarped.getCvImage(), tracker.maskImg.getCvImage()));
}

// Each row: the six colour values; the mask must equal the pixel-by-pixel definition, dilated.
struct MaskCase {
    const char* name;
    int hue, sat, bri, anchoHue, anchoSat, anchoBri;
};

class MaskTest : public TrackerTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTest, Pipeline_MaskMatchesTheRangesExactly) {
    const MaskCase& c = GetParam();
    tracker.setupHsbValues(c.hue, c.sat, c.bri, c.anchoHue, c.anchoSat, c.anchoBri);
    feed(noiseFrame(3));
    EXPECT_TRUE(equal(tracker.maskImg.getCvImage(), expectedMask(tracker)));
}

// Each row's name becomes the test's suffix, so it must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Ranges, MaskTest,
    ::testing::Values(MaskCase{"wide", 90, 128, 128, 60, 100, 100}, MaskCase{"zeroHalfWidths", 30, 200, 180, 0, 0, 0},
                      MaskCase{"lowHueNoWrap", 2, 128, 128, 5, 127, 127},
                      MaskCase{"highHueNoWrap", 178, 128, 128, 5, 127, 127},
                      MaskCase{"negativeHalfWidth", 90, 128, 128, -1, 100, 100},
                      MaskCase{"beyondByteRange", 300, 128, 128, 10, 100, 100},
                      MaskCase{"hugeValues", INT_MAX, INT_MIN, 128, INT_MAX, INT_MAX, 100},
                      MaskCase{"hugeNegativeWidth", 90, 128, 128, INT_MIN, 100, 100}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// Hue ranges are inclusive and never wrap: pixels of known hue show which ones match.
TEST_F(TrackerTest, Pipeline_HueRangesAreInclusiveAndDoNotWrap) {
    struct Row {
        int hue, anchoHue;
        std::vector<int> matching, notMatching;
    };
    // Target 2 with half-width 5 covers -3 to 7, so 0 and 7 match and 8 does not; 178 falls
    // outside because the range never wraps. Target 178 covers 173 to 183, but hue stops at 179,
    // so 2 does not match.
    const Row rows[] = {
        {2, 5, {0, 7}, {8, 178}},
        {178, 5, {173, 179}, {172, 2}},
        {60, 0, {60}, {59, 61}},
    };
    for (const Row& row : rows) {
        for (bool expect : {true, false}) {
            for (int h : expect ? row.matching : row.notMatching) {
                // A fully saturated, full-brightness colour of hue h (degrees halved).
                cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(h, 255, 255)), rgb;
                cv::cvtColor(hsv, rgb, cv::COLOR_HSV2RGB);
                cv::Mat back;
                cv::cvtColor(rgb, back, cv::COLOR_RGB2HSV);
                // The colour must convert back to exactly h. Otherwise the row would be testing a
                // neighbouring hue.
                ASSERT_EQ(back.at<cv::Vec3b>(0, 0)[0], h) << "no exact colour for hue " << h;
                cv::Vec3b p = rgb.at<cv::Vec3b>(0, 0);
                // Saturation and brightness have zero half-widths around 255, so only the hue
                // decides, because every test colour is fully saturated and fully bright.
                tracker.setupHsbValues(row.hue, 255, 255, row.anchoHue, 0, 0);
                feed(solidFrame(p[0], p[1], p[2]));
                // The frame is one colour, so its mask is uniform and dilation leaves it so; the
                // first pixel stands for all of them.
                EXPECT_EQ(tracker.maskImg.getPixels()[0], expect ? 255 : 0)
                    << "target " << row.hue << " +/- " << row.anchoHue << ", hue " << h;
            }
        }
    }
}

TEST_F(TrackerTest, Pipeline_BlackFrameMatchesEverywhereUnderDefaults) {
    // Black converts to hue, saturation and brightness 0, which the default values must include
    // for every pixel to match.
    feed(solidFrame(0, 0, 0));
    EXPECT_EQ(cv::countNonZero(tracker.maskImg.getCvImage()), 320 * 240);
    EXPECT_EQ(cv::countNonZero(tracker.maskWarped.getCvImage()), 320 * 240);
}

TEST_F(TrackerTest, Pipeline_SameFrameTwiceGivesTheSameImages) {
    tracker.setupWarpValues(20, 10, 300, 30, 310, 230, 5, 200);
    tracker.setupHsbValues(90, 128, 128, 60, 100, 100);
    feed(noiseFrame(4));
    cv::Mat gray = tracker.grayWarped.getCvImage().clone();
    cv::Mat mask = tracker.maskWarped.getCvImage().clone();
    // No new frame: the camera delivers nothing, the pipeline runs on the buffer as it is.
    tracker.update();
    EXPECT_TRUE(equal(tracker.grayWarped.getCvImage(), gray));
    EXPECT_TRUE(equal(tracker.maskWarped.getCvImage(), mask));
}

TEST_F(TrackerTest, Pipeline_WarpStretchesTheQuadrilateralOntoTheImage) {
    // The left half of the frame white: with the quadrilateral on that half, the whole warped grey is white.
    std::vector<unsigned char> f = solidFrame(0, 0, 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x)
            for (int c = 0; c < 3; ++c) f[(y * 320 + x) * 3 + c] = 255;
    // The quadrilateral spans x from 0 to 150, inside the white columns 0 to 159, so every pixel
    // it samples is white.
    tracker.setupWarpValues(0, 0, 150, 0, 150, 240, 0, 240);
    feed(f);
    // The last two columns and rows are left out of the check.
    cv::Mat inner = tracker.grayWarped.getCvImage()(cv::Rect(0, 0, 318, 238));
    EXPECT_EQ(cv::countNonZero(inner != 255), 0);
}

TEST_F(TrackerTest, Pipeline_DegenerateQuadrilateralStillWarps) {
    // Both quadrilaterals have zero area: the first collapses to one point and the second lies on
    // one line. The log is silenced across both feeds and restored afterwards, and the test only
    // requires the warped image to stay allocated.
    ofSetLogLevel(OF_LOG_SILENT);
    tracker.setupWarpValues(10, 10, 10, 10, 10, 10, 10, 10);
    feed(noiseFrame(5));
    tracker.setupWarpValues(0, 0, 100, 100, 200, 200, 300, 300);
    feed(noiseFrame(6));
    ofSetLogLevel(OF_LOG_NOTICE);
    EXPECT_TRUE(tracker.grayWarped.bAllocated);
}

// Without the fixture no frame ever arrives, so the masks keep the marker values 7 and 9 through
// three updates.
TEST(ColorTracking_NoCamera, UpdateReturnsAndTouchesNothing) {
    colorTracking t;
    ofSetLogLevel(OF_LOG_SILENT);
    t.setup();
    ofSetLogLevel(OF_LOG_NOTICE);
    t.setupHsbValues(5, 5, 5, 5, 5, 5);
    t.setupWarpValues(0, 0, 320, 0, 320, 240, 0, 240);
    t.maskImg.set(7);
    t.maskWarped.set(9);
    for (int i = 0; i < 3; ++i) t.update();
    EXPECT_EQ(cv::countNonZero(t.maskImg.getCvImage() != 7), 0);
    EXPECT_EQ(cv::countNonZero(t.maskWarped.getCvImage() != 9), 0);
}
