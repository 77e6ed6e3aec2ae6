// The tracker's update hands the warped mask to the blob finder and the blobs to the marker set;
// the marker set sees the tracker's keys first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackerFixture.h"

namespace {
constexpr char kMessage[] = "hai un blob dentro desta linea";

// Under the default colour values black matches and white does not: black squares on white.
std::vector<unsigned char> whiteFrameWith(const std::vector<cv::Rect>& squares) {
    std::vector<unsigned char> frame(320 * 240 * 3, 255);
    for (const cv::Rect& r : squares)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                for (int c = 0; c < 3; ++c) frame[(y * 320 + x) * 3 + c] = 0;
    return frame;
}

class TrackerBlobs : public TrackerTest {
protected:
    // Runs one update on the frame; returns what it wrote to standard output.
    std::string feedCapturing(const std::vector<unsigned char>& frame) {
        testing::internal::CaptureStdout();
        feed(frame);
        return testing::internal::GetCapturedStdout();
    }
};
}  // namespace

// A 20 x 20 square, dilated by one pixel on each side: box (99, 59, 22, 22), centroid (109.5, 69.5).
TEST_F(TrackerBlobs, Update_BlobsPlaceAndMoveTheMarker) {
    const std::vector<unsigned char> square = whiteFrameWith({cv::Rect(100, 60, 20, 20)});
    EXPECT_EQ(feedCapturing(square), "");
    ASSERT_EQ(tracker.finder.blobCount, 1);
    const ofxCvBlob& blob = tracker.finder.blobs[0];
    EXPECT_EQ(blob.boundingBox, ofRectangle(99, 59, 22, 22));
    EXPECT_EQ(blob.centroid, ofVec3f(109.5f, 69.5f, 0));
    ASSERT_EQ(tracker.projection.lineaCount, 1);
    EXPECT_EQ(tracker.projection.lineas[0].blobOrigen, blob.centroid);
    EXPECT_EQ(tracker.projection.lineas[0].blobRect, blob.boundingBox);
    // The mapping divides by the camera size before it scales, in single precision.
    EXPECT_EQ(tracker.projection.lineas[0].pos, ofVec3f(109.5f / 320 * 1024 + 1024, 69.5f / 240 * 768, 0));

    // The same frame again: the blob lies inside the marker's box and refreshes it.
    EXPECT_EQ(feedCapturing(square), kMessage);
    EXPECT_TRUE(tracker.projection.lineas[0].bUpdated);

    // Moved away: the marker stays one frame unrefreshed, then the blob creates it anew.
    const std::vector<unsigned char> moved = whiteFrameWith({cv::Rect(200, 150, 20, 20)});
    EXPECT_EQ(feedCapturing(moved), "");
    ASSERT_EQ(tracker.projection.lineaCount, 1);
    EXPECT_FALSE(tracker.projection.lineas[0].bUpdated);
    EXPECT_EQ(tracker.projection.lineas[0].blobOrigen, ofVec3f(109.5f, 69.5f, 0));
    EXPECT_EQ(feedCapturing(moved), "");
    ASSERT_EQ(tracker.projection.lineaCount, 1);
    EXPECT_EQ(tracker.projection.lineas[0].blobOrigen, ofVec3f(209.5f, 159.5f, 0));
}

TEST_F(TrackerBlobs, Update_OnlyTheTenLargestReachTheMarkerSet) {
    std::vector<cv::Rect> squares;
    int x = 4;
    for (int side : {9, 20, 10, 19, 11, 18, 12, 17, 13, 16, 14, 15}) {
        squares.emplace_back(x, 100, side, side);
        x += side + 5;
    }
    feed(whiteFrameWith(squares));
    ASSERT_EQ(tracker.finder.blobCount, 10);
    for (int i = 1; i < 10; ++i) EXPECT_GE(tracker.finder.blobs[i - 1].area, tracker.finder.blobs[i].area) << i;
    // Dilated, the smallest two (sides 9 and 10) are the ones left out; the side-20 square is the largest.
    EXPECT_EQ(tracker.finder.blobs[9].boundingBox.width, 13.0f);
    ASSERT_EQ(tracker.projection.lineaCount, 1);
    EXPECT_EQ(tracker.projection.lineas[0].blobRect, ofRectangle(17, 99, 22, 22));
}

// A black frame matches everywhere: its one contour exceeds half the image, so no blob results.
TEST_F(TrackerBlobs, Update_WholeImageBlobIsDroppedAndTheMarkerWithIt) {
    feed(whiteFrameWith({cv::Rect(100, 60, 20, 20)}));
    ASSERT_EQ(tracker.projection.lineaCount, 1);
    const std::vector<unsigned char> black = solidFrame(0, 0, 0);
    feed(black);
    EXPECT_EQ(tracker.finder.blobCount, 0);
    EXPECT_EQ(tracker.projection.lineaCount, 1);
    feed(black);
    EXPECT_EQ(tracker.projection.lineaCount, 0);
}

TEST_F(TrackerBlobs, Keys_LowerCaseUClearsTheMarkers) {
    feed(whiteFrameWith({cv::Rect(100, 60, 20, 20)}));
    ASSERT_EQ(tracker.projection.lineaCount, 1);
    tracker.keyPressed('U');
    EXPECT_EQ(tracker.projection.lineaCount, 1);
    tracker.keyPressed('u');
    EXPECT_EQ(tracker.projection.lineaCount, 0);
    EXPECT_TRUE(tracker.projection.lineas.empty());
}
