// The blob finder with the tracker's arguments on a 320 x 240 mask, side by side with a reference that
// calls OpenCV's contour functions directly and computes the same records. Goal: within 1.2x of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "atopaDebuxos.h"
#include "colorTracking.h"

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The tracker's arguments.
constexpr int kMinArea = colorTracking::kMinBlobArea;
constexpr int kMaxArea = kWidth * kHeight / 2;
constexpr int kConsidered = colorTracking::kMaxBlobs;

// A mask of `count` filled rectangles with sides in [minSide, maxSide], from a fixed seed.
void fillMask(ofxCvGrayscaleImage& mask, int count, int minSide, int maxSide) {
    mask.allocate(kWidth, kHeight);
    mask.set(0);
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> side(minSide, maxSide);
    for (int i = 0; i < count; ++i) {
        int w = side(random), h = side(random);
        int x = std::uniform_int_distribution<int>(0, kWidth - w)(random);
        int y = std::uniform_int_distribution<int>(0, kHeight - h)(random);
        mask.getCvImage()(cv::Rect(x, y, w, h)).setTo(255);
    }
}

void smallBlobs(ofxCvGrayscaleImage& mask) { fillMask(mask, 200, 3, 12); }
void largeBlobs(ofxCvGrayscaleImage& mask) { fillMask(mask, 5, 30, 90); }

void finder(benchmark::State& state, void (*makeMask)(ofxCvGrayscaleImage&)) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    atopaDebuxos f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.findContours(mask, kMinArea, kMaxArea, kConsidered, false, true));
    }
    state.counters["blobs"] = f.blobCount;
}

// The same records, straight from OpenCV on the mask itself.
void reference(benchmark::State& state, void (*makeMask)(ofxCvGrayscaleImage&)) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<std::pair<float, int>> kept;
    std::vector<ofxCvBlob> blobs;
    for (auto _ : state) {
        cv::findContours(mask.getCvImage(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        kept.clear();
        for (size_t i = 0; i < contours.size(); ++i) {
            float a = static_cast<float>(std::fabs(cv::contourArea(contours[i])));
            if (kMinArea < a && a < kMaxArea) kept.emplace_back(a, static_cast<int>(i));
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        blobs.clear();
        for (size_t j = 0; j < kept.size() && j < static_cast<size_t>(kConsidered); ++j) {
            const std::vector<cv::Point>& c = contours[kept[j].second];
            ofxCvBlob& blob = blobs.emplace_back();
            blob.area = kept[j].first;
            blob.perimeter = static_cast<float>(cv::arcLength(c, true));
            cv::Rect box = cv::boundingRect(c);
            blob.boundingBox.set(box.x, box.y, box.width, box.height);
            cv::Moments m = cv::moments(c);
            blob.centroid.set(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00), 0);
            for (const cv::Point& p : c) blob.points.emplace_back(p.x, p.y, 0);
            blob.pointCount = static_cast<int>(blob.points.size());
        }
        benchmark::DoNotOptimize(blobs.data());
    }
    state.counters["blobs"] = static_cast<double>(blobs.size());
}
}  // namespace

BENCHMARK_CAPTURE(finder, SmallBlobs, smallBlobs);
BENCHMARK_CAPTURE(reference, SmallBlobs, smallBlobs);
BENCHMARK_CAPTURE(finder, LargeBlobs, largeBlobs);
BENCHMARK_CAPTURE(reference, LargeBlobs, largeBlobs);

BENCHMARK_MAIN();
