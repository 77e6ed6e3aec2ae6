// The warp's reusable source maps against cv::warpPerspective: the same bytes for any quadrilateral.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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
