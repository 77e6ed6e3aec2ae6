// The warp's reusable source maps against cv::warpPerspective: the same bytes for any quadrilateral,
// one image at a time and two in one pass.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "logCapture.h"
#include "ofxCvPerspectiveMaps.h"
#include "ofxOpenCv.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The transform warpIntoMe solves: the four corners onto the image's own, kept in single precision.
cv::Mat transformOf(const std::vector<cv::Point2f>& quad, cv::Size size) {
    cv::Point2f dst[4] = {{0, 0}, {float(size.width), 0}, {float(size.width), float(size.height)},
                          {0, float(size.height)}};
    cv::Mat m;
    cv::getPerspectiveTransform(quad.data(), dst, cv::DECOMP_SVD).convertTo(m, CV_32F);
    return m;
}

cv::Mat noise(cv::Size size, int type, unsigned seed) {
    cv::Mat m(size, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Counts the pixels where the maps and warpPerspective disagree, for a grey and a colour image.
int differences(const cv::Mat& transform, cv::Size size, const ofxCvPerspectiveMaps& maps) {
    int wrong = 0;
    for (int type : {CV_8UC1, CV_8UC3}) {
        cv::Mat src = noise(cv::Size(kWidth, kHeight), type, 7);
        cv::Mat expected, ours(size, type);
        cv::warpPerspective(src, expected, transform, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        maps.apply(src, ours);
        cv::Mat diff;
        cv::compare(expected.reshape(1), ours.reshape(1), diff, cv::CMP_NE);
        wrong += cv::countNonZero(diff);
    }
    return wrong;
}

cv::Mat warped(const cv::Mat& src, const cv::Mat& transform, cv::Size size) {
    cv::Mat out;
    cv::warpPerspective(src, out, transform, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return out;
}

bool sameBytes(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }

std::vector<std::vector<cv::Point2f>> quads() {
    std::vector<std::vector<cv::Point2f>> q = {
        {{0, 0}, {320, 0}, {320, 240}, {0, 240}},           // identity
        {{20, 10}, {300, 30}, {310, 230}, {5, 200}},        // a camera's typical view
        {{10, 10}, {10, 10}, {300, 230}, {5, 200}},         // two corners at one point
        {{0, 0}, {160, 120}, {320, 240}, {10, 200}},        // three on one line
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},                   // all at one point
        {{-5000, -3000}, {9000, -100}, {7000, 8000}, {-900, 4000}},  // far outside the image
        {{300, 0}, {0, 0}, {0, 240}, {320, 240}},           // mirrored
        {{0, 0}, {320, 240}, {320, 0}, {0, 240}},           // crossed (a bow tie)
        {{159, 119}, {161, 119}, {161, 121}, {159, 121}},   // a tiny square: large magnification
        {{1e6f, 1e6f}, {-1e6f, 1e6f}, {1e6f, -1e6f}, {3, 4}},  // enormous
    };
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> near(-100, 420), far(-20000, 20000);
    for (int i = 0; i < 150; ++i) {
        auto& d = i % 3 == 2 ? far : near;
        std::vector<cv::Point2f> p;
        // Whole pixels most of the time, as the corners are set from the mouse and the settings file.
        for (int k = 0; k < 4; ++k) {
            float x = d(rng), y = d(rng);
            if (i % 2 == 0) x = std::round(x), y = std::round(y);
            p.emplace_back(x, y);
        }
        q.push_back(p);
    }
    return q;
}
}  // namespace

TEST(PerspectiveMaps, SameBytesAsWarpPerspectiveForEveryQuadrilateral) {
    ofxCvPerspectiveMaps maps;
    int index = 0;
    for (const auto& quad : quads()) {
        cv::Mat m = transformOf(quad, cv::Size(kWidth, kHeight));
        maps.build(m, cv::Size(kWidth, kHeight));
        EXPECT_EQ(differences(m, cv::Size(kWidth, kHeight), maps), 0) << "quadrilateral " << index;
        ++index;
    }
}

// Two grey images in one pass, with the vector code and with the scalar code alone: each output the
// bytes of its own warpPerspective, borders included, for every quadrilateral; sources of other sizes
// than the destination's and widths that leave a scalar rest after the vector runs.
TEST(PerspectiveMaps, PairGivesTheBytesOfTwoWarpPerspectiveCalls) {
    struct Case {
        cv::Size from, into;
    };
    const Case cases[] = {{{320, 240}, {320, 240}}, {{160, 120}, {333, 251}}, {{321, 17}, {37, 5}}, {{1, 1}, {19, 3}}};
    for (const Case& c : cases) {
        cv::Mat a = noise(c.from, CV_8UC1, 5), b = noise(c.from, CV_8UC1, 6);
        ofxCvPerspectiveMaps maps;
        int index = 0;
        for (const auto& quad : quads()) {
            cv::Mat m = transformOf(quad, c.into);
            maps.build(m, c.into);
            cv::Mat expectA = warped(a, m, c.into), expectB = warped(b, m, c.into);
            for (bool scalarOnly : {false, true}) {
                cv::Mat outA(c.into, CV_8UC1, cv::Scalar(77)), outB(c.into, CV_8UC1, cv::Scalar(77));
                maps.applyPair(a, b, outA, outB, scalarOnly);
                ASSERT_TRUE(sameBytes(outA, expectA) && sameBytes(outB, expectB))
                    << c.from << " into " << c.into << ", quadrilateral " << index << (scalarOnly ? ", scalar" : "");
            }
            ++index;
        }
    }
}

// A destination that is also a source: the pass reads both sources whole before it writes.
TEST(PerspectiveMaps, PairWarpsInPlace) {
    const cv::Size size(kWidth, kHeight);
    cv::Mat a = noise(size, CV_8UC1, 8), b = noise(size, CV_8UC1, 9);
    cv::Mat m = transformOf({{20, 10}, {300, 30}, {310, 230}, {5, 200}}, size);
    cv::Mat expectA = warped(a, m, size), expectB = warped(b, m, size);
    ofxCvPerspectiveMaps maps;
    maps.build(m, size);
    maps.applyPair(a, b, a, b);
    EXPECT_TRUE(sameBytes(a, expectA));
    EXPECT_TRUE(sameBytes(b, expectB));
}

// One set of maps serving sources of changing sizes: the pass follows each source's size.
TEST(PerspectiveMaps, PairFollowsTheSourceSize) {
    const cv::Size into(kWidth, kHeight);
    cv::Mat m = transformOf({{20, 10}, {300, 30}, {310, 230}, {5, 200}}, into);
    ofxCvPerspectiveMaps maps;
    maps.build(m, into);
    const cv::Size sizes[] = {{320, 240}, {160, 120}, {400, 300}, {320, 240}};
    unsigned seed = 20;
    for (cv::Size from : sizes) {
        cv::Mat a = noise(from, CV_8UC1, seed++), b = noise(from, CV_8UC1, seed++);
        cv::Mat outA(into, CV_8UC1), outB(into, CV_8UC1);
        maps.applyPair(a, b, outA, outB);
        EXPECT_TRUE(sameBytes(outA, warped(a, m, into)) && sameBytes(outB, warped(b, m, into))) << "from " << from;
    }
}

// A corner dragged across frames, as the operator does it: each frame's warp matches warpPerspective
// with that frame's transform, and a still frame after the drag keeps matching. Images of other sizes
// than the tracker's, grey and colour, warp the same way.
TEST(PerspectiveMaps, WarpIntoMeFollowsACornerDragForAnySizes) {
    struct Case {
        cv::Size from, into;
    };
    const Case cases[] = {{{320, 240}, {320, 240}}, {{160, 120}, {320, 240}}, {{320, 240}, {100, 77}}};
    for (const Case& c : cases) {
        ofxCvGrayscaleImage grey, greyWarped;
        ofxCvColorImage colour, colourWarped;
        grey.allocate(c.from.width, c.from.height);
        colour.allocate(c.from.width, c.from.height);
        greyWarped.allocate(c.into.width, c.into.height);
        colourWarped.allocate(c.into.width, c.into.height);
        noise(c.from, CV_8UC1, 3).copyTo(grey.getCvImage());
        noise(c.from, CV_8UC3, 4).copyTo(colour.getCvImage());
        ofVec3f src[4] = {{0, 0, 0}, {float(c.from.width), 0, 0}, {float(c.from.width), float(c.from.height), 0},
                          {0, float(c.from.height), 0}};
        ofVec3f dst[4] = {{0, 0, 0}, {float(c.into.width), 0, 0}, {float(c.into.width), float(c.into.height), 0},
                          {0, float(c.into.height), 0}};
        for (int frame = 0; frame < 40; ++frame) {
            // Corner 3 dragged in whole pixels, then left where it is for the last frames.
            int step = std::min(frame, 30);
            src[2].set(float(c.from.width - 3 * step), float(c.from.height - 2 * step), 0);
            greyWarped.warpIntoMe(grey, src, dst);
            colourWarped.warpIntoMe(colour, src, dst);

            std::vector<cv::Point2f> s, d;
            for (int k = 0; k < 4; ++k) s.emplace_back(src[k].x, src[k].y), d.emplace_back(dst[k].x, dst[k].y);
            cv::Mat m;
            cv::getPerspectiveTransform(s.data(), d.data(), cv::DECOMP_SVD).convertTo(m, CV_32F);
            cv::Mat expectGrey, expectColour;
            cv::warpPerspective(grey.getCvImage(), expectGrey, m, c.into, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
            cv::warpPerspective(colour.getCvImage(), expectColour, m, c.into, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
            ASSERT_EQ(cv::norm(expectGrey, greyWarped.getCvImage(), cv::NORM_INF), 0)
                << c.from << " into " << c.into << ", frame " << frame;
            ASSERT_EQ(cv::norm(expectColour, colourWarped.getCvImage(), cv::NORM_INF), 0)
                << c.from << " into " << c.into << ", frame " << frame;
        }
    }
}

// The two-image warpIntoMe as the tracker calls it, over a corner drag: both destinations the bytes of
// their own warpPerspective each frame, the maps following the corners.
TEST(PerspectiveMaps, WarpIntoMeOfTwoImagesFollowsACornerDrag) {
    ofxCvGrayscaleImage grey, mask, greyWarped, maskWarped;
    for (ofxCvGrayscaleImage* image : {&grey, &mask, &greyWarped, &maskWarped}) image->allocate(kWidth, kHeight);
    noise(cv::Size(kWidth, kHeight), CV_8UC1, 10).copyTo(grey.getCvImage());
    cv::Mat binary = noise(cv::Size(kWidth, kHeight), CV_8UC1, 11) > 128;
    binary.copyTo(mask.getCvImage());
    ofVec3f src[4] = {{0, 0, 0}, {kWidth, 0, 0}, {kWidth, kHeight, 0}, {0, kHeight, 0}};
    const ofVec3f dst[4] = {{0, 0, 0}, {kWidth, 0, 0}, {kWidth, kHeight, 0}, {0, kHeight, 0}};
    for (int frame = 0; frame < 30; ++frame) {
        int step = std::min(frame, 20);
        src[0].set(float(4 * step), float(3 * step), 0);
        greyWarped.warpIntoMe(grey, maskWarped, mask, src, dst);
        std::vector<cv::Point2f> quad;
        for (const ofVec3f& p : src) quad.emplace_back(p.x, p.y);
        cv::Mat m = transformOf(quad, cv::Size(kWidth, kHeight));
        ASSERT_TRUE(sameBytes(greyWarped.getCvImage(), warped(grey.getCvImage(), m, cv::Size(kWidth, kHeight))))
            << "frame " << frame;
        ASSERT_TRUE(sameBytes(maskWarped.getCvImage(), warped(mask.getCvImage(), m, cv::Size(kWidth, kHeight))))
            << "frame " << frame;
    }
}

// Pairs that one pass cannot take (a colour pair, sources of two sizes) warp as two calls, and a pair
// of mismatched types logs the usual error and leaves its destination alone, the other pair warped.
TEST(PerspectiveMaps, WarpIntoMeOfTwoImagesFallsBackToTwoWarps) {
    const ofVec3f src[4] = {{20, 10, 0}, {300, 30, 0}, {310, 230, 0}, {5, 200, 0}};
    const ofVec3f dst[4] = {{0, 0, 0}, {kWidth, 0, 0}, {kWidth, kHeight, 0}, {0, kHeight, 0}};
    const cv::Size size(kWidth, kHeight);
    cv::Mat m = transformOf({{20, 10}, {300, 30}, {310, 230}, {5, 200}}, size);

    ofxCvGrayscaleImage grey, greyWarped, smallGrey, smallWarped;
    ofxCvColorImage colour, colourWarped;
    grey.allocate(kWidth, kHeight);
    greyWarped.allocate(kWidth, kHeight);
    smallGrey.allocate(160, 120);
    smallWarped.allocate(kWidth, kHeight);
    colour.allocate(kWidth, kHeight);
    colourWarped.allocate(kWidth, kHeight);
    noise(size, CV_8UC1, 12).copyTo(grey.getCvImage());
    noise(cv::Size(160, 120), CV_8UC1, 13).copyTo(smallGrey.getCvImage());
    noise(size, CV_8UC3, 14).copyTo(colour.getCvImage());

    greyWarped.warpIntoMe(grey, colourWarped, colour, src, dst);
    EXPECT_TRUE(sameBytes(greyWarped.getCvImage(), warped(grey.getCvImage(), m, size)));
    EXPECT_TRUE(sameBytes(colourWarped.getCvImage(), warped(colour.getCvImage(), m, size)));

    greyWarped.warpIntoMe(grey, smallWarped, smallGrey, src, dst);
    EXPECT_TRUE(sameBytes(greyWarped.getCvImage(), warped(grey.getCvImage(), m, size)));
    EXPECT_TRUE(sameBytes(smallWarped.getCvImage(), warped(smallGrey.getCvImage(), m, size)));

    LogCapture log;
    greyWarped.getCvImage().setTo(9);
    colourWarped.getCvImage().setTo(9);
    greyWarped.warpIntoMe(colour, colourWarped, colour, src, dst);
    EXPECT_EQ(log.count(OF_LOG_ERROR, "in warpIntoMe: mom image type has to match"), 1);
    EXPECT_EQ(cv::countNonZero(greyWarped.getCvImage() != 9), 0);
    EXPECT_TRUE(sameBytes(colourWarped.getCvImage(), warped(colour.getCvImage(), m, size)));
}
