// The blob finder on small masks built by hand: exact measures, area bounds, order, holes, sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "atopaDebuxos.h"
#include "colorTracking.h"
#include "ofLog.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The tracker's arguments.
constexpr int kMinArea = colorTracking::kMinBlobArea;
constexpr int kMaxArea = kWidth * kHeight / 2;
constexpr int kConsidered = colorTracking::kMaxBlobs;

// Lets the tests see the finder's own work copy and moments record.
class OpenFinder : public atopaDebuxos {
public:
    using atopaDebuxos::moments;
    using atopaDebuxos::workImage;
};

// A zeroed mask of the given size.
void makeMask(ofxCvGrayscaleImage& mask, int w = kWidth, int h = kHeight) {
    mask.allocate(w, h);
    mask.set(0);
}

// Fills columns x .. x + w - 1 and rows y .. y + h - 1 with value.
void fill(ofxCvGrayscaleImage& mask, int x, int y, int w, int h, int value = 255) {
    mask.getCvImage()(cv::Rect(x, y, w, h)).setTo(value);
    mask.flagImageChanged();
}

int findWithTrackerArguments(atopaDebuxos& finder, ofxCvGrayscaleImage& mask) {
    return finder.findContours(mask, kMinArea, kMaxArea, kConsidered, false, true);
}

// Collects the kit's log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        ofSetLogSink([this](ofLogLevel, const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { ofSetLogSink(nullptr); }
    std::vector<std::string> lines;
};
}  // namespace

TEST(BlobFinder_Empty, ZeroMaskGivesNothingButRecordsTheInputSize) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    atopaDebuxos finder;
    EXPECT_EQ(finder.getWidth(), 0.0f);
    EXPECT_EQ(findWithTrackerArguments(finder, mask), 0);
    EXPECT_TRUE(finder.blobs.empty());
    EXPECT_EQ(finder.blobCount, 0);
    EXPECT_EQ(finder.inputWidth, kWidth);
    EXPECT_EQ(finder.inputHeight, kHeight);
    EXPECT_EQ(finder.getWidth(), 320.0f);
    EXPECT_EQ(finder.getHeight(), 240.0f);
}

struct SquareCase {
    const char* name;
    int x, y;
    bool approximate;
    int pointCount;
};
void PrintTo(const SquareCase& c, std::ostream* os) { *os << c.name; }

class BlobFinder_Square : public ::testing::TestWithParam<SquareCase> {};

// A filled 10 x 10 square: the contour's polygon runs through the centres of its border pixels.
TEST_P(BlobFinder_Square, MeasuresAreThoseOfTheBorderPolygon) {
    const SquareCase& c = GetParam();
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, c.x, c.y, 10, 10);
    atopaDebuxos finder;
    ASSERT_EQ(finder.findContours(mask, kMinArea, kMaxArea, kConsidered, false, c.approximate), 1);
    ASSERT_EQ(finder.blobs.size(), 1u);
    const ofxCvBlob& blob = finder.blobs[0];
    EXPECT_EQ(blob.area, 81.0f);
    EXPECT_EQ(blob.perimeter, 36.0f);
    EXPECT_EQ(blob.boundingBox, ofRectangle(c.x, c.y, 10, 10));
    EXPECT_EQ(blob.centroid, ofVec3f(c.x + 4.5f, c.y + 4.5f, 0));
    EXPECT_FALSE(blob.isHole);
    EXPECT_EQ(blob.pointCount, c.pointCount);
    ASSERT_EQ(blob.points.size(), static_cast<size_t>(c.pointCount));
    // Every point is a border pixel of the square, z 0.
    for (const ofVec3f& p : blob.points) {
        bool onBorder = p.x == c.x || p.x == c.x + 9 || p.y == c.y || p.y == c.y + 9;
        EXPECT_TRUE(onBorder && p.x >= c.x && p.x <= c.x + 9 && p.y >= c.y && p.y <= c.y + 9)
            << "(" << p.x << ", " << p.y << ")";
        EXPECT_EQ(p.z, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlobFinder_Square,
                         ::testing::Values(SquareCase{"Approximated", 100, 50, true, 4},
                                           SquareCase{"EveryPixel", 100, 50, false, 36},
                                           // A blob on the image's corner keeps its border pixels.
                                           SquareCase{"OnImageCorner", 0, 0, true, 4},
                                           SquareCase{"OnFarCorner", kWidth - 10, kHeight - 10, true, 4}),
                         [](const ::testing::TestParamInfo<SquareCase>& info) { return info.param.name; });

TEST(BlobFinder_Square, ApproximatedPointsAreTheFourCorners) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 100, 50, 10, 10);
    atopaDebuxos finder;
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 1);
    std::vector<ofVec3f> corners = {{100, 50}, {100, 59}, {109, 59}, {109, 50}};
    for (const ofVec3f& corner : corners) {
        EXPECT_NE(std::find(finder.blobs[0].points.begin(), finder.blobs[0].points.end(), corner),
                  finder.blobs[0].points.end())
            << "(" << corner.x << ", " << corner.y << ")";
    }
}

struct BoundsCase {
    const char* name;
    int w, h;
    int minArea, maxArea;
    int expected;
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class BlobFinder_AreaBounds : public ::testing::TestWithParam<BoundsCase> {};

// Both bounds are exclusive: a contour whose area equals either one is dropped.
TEST_P(BlobFinder_AreaBounds, KeepsOnlyAreasStrictlyBetween) {
    const BoundsCase& c = GetParam();
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 30, 30, c.w, c.h);
    atopaDebuxos finder;
    EXPECT_EQ(finder.findContours(mask, c.minArea, c.maxArea, kConsidered, false, true), c.expected);
    EXPECT_EQ(finder.blobCount, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlobFinder_AreaBounds,
                         ::testing::Values(BoundsCase{"AreaEqualToMinimum", 6, 11, 50, kMaxArea, 0},
                                           BoundsCase{"AreaAboveMinimum", 6, 12, 50, kMaxArea, 1},
                                           BoundsCase{"AreaEqualToMaximum", 10, 10, 50, 81, 0},
                                           BoundsCase{"AreaBelowMaximum", 10, 10, 50, 82, 1},
                                           BoundsCase{"MinimumNotBelowMaximum", 10, 10, 90, 60, 0},
                                           // Above half the image, the tracker's maximum.
                                           BoundsCase{"AboveHalfTheImage", 290, 210, 50, kMaxArea, 0}),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

// Twelve squares of sides 8 to 19 along a row: the ten largest come out, largest first.
class BlobFinder_Order : public ::testing::Test {
protected:
    void SetUp() override {
        makeMask(mask);
        int x = 2;
        for (int side : {12, 8, 19, 9, 15, 10, 17, 11, 13, 18, 14, 16}) {
            fill(mask, x, 40, side, side);
            x += side + 5;
        }
    }
    ofxCvGrayscaleImage mask;
    atopaDebuxos finder;
};

TEST_F(BlobFinder_Order, KeepsTheTenLargestInNonIncreasingArea) {
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 10);
    ASSERT_EQ(finder.blobs.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // Side 19 first, then 18, ... down to 10: the squares of sides 8 and 9 get no record.
        float side = 19.0f - i;
        EXPECT_EQ(finder.blobs[i].area, (side - 1) * (side - 1)) << i;
        EXPECT_EQ(finder.blobs[i].boundingBox.width, side) << i;
    }
}

TEST_F(BlobFinder_Order, NoRecordsWhenNoneAreConsidered) {
    for (int considered : {0, -3}) {
        EXPECT_EQ(finder.findContours(mask, kMinArea, kMaxArea, considered, false, true), 0);
        EXPECT_TRUE(finder.blobs.empty());
        EXPECT_EQ(finder.blobCount, 0);
    }
}

struct HoleCase {
    const char* name;
    bool findHoles;
    std::vector<float> areas;
};
void PrintTo(const HoleCase& c, std::ostream* os) { *os << c.name; }

class BlobFinder_Hole : public ::testing::TestWithParam<HoleCase> {};

// A 40 x 40 square with a 20 x 20 hole: the hole's border is a contour of its own only in list mode.
TEST_P(BlobFinder_Hole, HoleBorderOnlyWhenAskedFor) {
    const HoleCase& c = GetParam();
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 60, 60, 40, 40);
    fill(mask, 70, 70, 20, 20, 0);
    atopaDebuxos finder;
    ASSERT_EQ(finder.findContours(mask, kMinArea, kMaxArea, kConsidered, c.findHoles, true),
              static_cast<int>(c.areas.size()));
    for (size_t i = 0; i < c.areas.size(); ++i) {
        EXPECT_EQ(finder.blobs[i].area, c.areas[i]) << i;
        EXPECT_FALSE(finder.blobs[i].isHole) << i;
    }
    EXPECT_EQ(finder.blobs[0].boundingBox, ofRectangle(60, 60, 40, 40));
}

// The outer border runs through pixels 60 and 99 (39 x 39); the hole's border through 69 and 90,
// the foreground pixels around the hole, cut at its corners by the diagonal steps (21 x 21 less 4 halves).
INSTANTIATE_TEST_SUITE_P(Cases, BlobFinder_Hole,
                         ::testing::Values(HoleCase{"OuterOnly", false, {1521}},
                                           HoleCase{"WithHoles", true, {1521, 439}}),
                         [](const ::testing::TestParamInfo<HoleCase>& info) { return info.param.name; });

// A lone pixel has a polygon of zero area: it passes only a negative minimum, and its centroid is 0 / 0.
TEST(BlobFinder_ZeroArea, LonePixelHasNoCentroid) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 7, 9, 1, 1);
    OpenFinder finder;
    EXPECT_EQ(findWithTrackerArguments(finder, mask), 0);
    ASSERT_EQ(finder.findContours(mask, -1, kMaxArea, kConsidered, false, true), 1);
    const ofxCvBlob& blob = finder.blobs[0];
    EXPECT_EQ(blob.area, 0.0f);
    EXPECT_EQ(blob.perimeter, 0.0f);
    EXPECT_EQ(blob.boundingBox, ofRectangle(7, 9, 1, 1));
    EXPECT_EQ(blob.pointCount, 1);
    EXPECT_EQ(blob.points[0], ofVec3f(7, 9, 0));
    EXPECT_EQ(finder.moments.m00, 0.0);
    EXPECT_EQ(finder.moments.m10, 0.0);
    EXPECT_EQ(finder.moments.m01, 0.0);
    EXPECT_TRUE(std::isnan(blob.centroid.x));
    EXPECT_TRUE(std::isnan(blob.centroid.y));
    EXPECT_EQ(blob.centroid.z, 0.0f);
}

TEST(BlobFinder_Input, IsOnlyRead) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 100, 50, 10, 10);
    fill(mask, 60, 60, 40, 40);
    fill(mask, 70, 70, 20, 20, 0);
    cv::Mat before = mask.getCvImage().clone();
    atopaDebuxos finder;
    finder.findContours(mask, -1, kMaxArea, kConsidered, true, false);
    EXPECT_EQ(cv::countNonZero(before != mask.getCvImage()), 0);
}

// A new input size re-allocates the work copy quietly; the records describe the new input.
TEST(BlobFinder_Input, NewSizeReallocatesWithoutLogging) {
    ofxCvGrayscaleImage large, small;
    makeMask(large);
    fill(large, 100, 50, 10, 10);
    makeMask(small, 160, 120);
    fill(small, 150, 110, 10, 10);
    OpenFinder finder;
    LogCapture log;
    ASSERT_EQ(findWithTrackerArguments(finder, large), 1);
    ASSERT_EQ(findWithTrackerArguments(finder, small), 1);
    EXPECT_EQ(finder.inputWidth, 160);
    EXPECT_EQ(finder.inputHeight, 120);
    EXPECT_EQ(finder.workImage.getWidth(), 160.0f);
    EXPECT_EQ(finder.workImage.getHeight(), 120.0f);
    EXPECT_EQ(finder.blobs[0].boundingBox, ofRectangle(150, 110, 10, 10));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(BlobFinder_Input, SecondCallReplacesTheFirst) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 100, 50, 10, 10);
    fill(mask, 200, 50, 20, 20);
    atopaDebuxos finder;
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 2);
    fill(mask, 200, 50, 20, 20, 0);
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 1);
    EXPECT_EQ(finder.blobs[0].boundingBox, ofRectangle(100, 50, 10, 10));
    mask.set(0);
    EXPECT_EQ(findWithTrackerArguments(finder, mask), 0);
    EXPECT_TRUE(finder.blobs.empty());
}

// With a region of interest, only that region is searched and the points are relative to it.
TEST(BlobFinder_Input, RegionOfInterestIsSearchedAlone) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 100, 50, 10, 10);
    fill(mask, 10, 10, 10, 10);
    mask.setROI(50, 40, 100, 100);
    atopaDebuxos finder;
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 1);
    EXPECT_EQ(finder.blobs[0].boundingBox, ofRectangle(50, 10, 10, 10));
    EXPECT_EQ(finder.inputWidth, kWidth);
    mask.resetROI();
    EXPECT_EQ(findWithTrackerArguments(finder, mask), 2);
}

// The warped mask carries grey values along its edges: every non-zero pixel counts as foreground.
TEST(BlobFinder_Input, AnyNonZeroValueIsForeground) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 100, 50, 10, 10, 1);
    atopaDebuxos finder;
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 1);
    EXPECT_EQ(finder.blobs[0].area, 81.0f);
}

TEST(BlobFinder_Input, UnallocatedInputGivesNothingAndLogsNothing) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    fill(mask, 100, 50, 10, 10);
    atopaDebuxos finder;
    ASSERT_EQ(findWithTrackerArguments(finder, mask), 1);
    ofxCvGrayscaleImage unallocated;
    LogCapture log;
    EXPECT_EQ(findWithTrackerArguments(finder, unallocated), 0);
    EXPECT_TRUE(finder.blobs.empty());
    EXPECT_TRUE(log.lines.empty());
}
