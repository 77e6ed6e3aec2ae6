// The blob finder with the tracker's arguments on a 320 x 240 mask, side by side with a reference that
// calls OpenCV's contour functions directly and computes the same records. Goal: within 1.2x of it.
// It first checks that both give the same records; on a difference it names the mask, times nothing
// and exits 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <random>
#include <utility>
#include <vector>

#include "atopaDebuxos.h"
#include "colorTracking.h"
#include "referenceBlobs.h"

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
    ReferenceBlobs found;
    for (auto _ : state) {
        found.find(mask.getCvImage(), kMinArea, kMaxArea, kConsidered);
        benchmark::DoNotOptimize(found.blobs.data());
    }
    state.counters["blobs"] = static_cast<double>(found.blobs.size());
}

// The finder's records against the reference's on one mask.
bool sameRecords(void (*makeMask)(ofxCvGrayscaleImage&)) {
    ofxCvGrayscaleImage mask;
    makeMask(mask);
    atopaDebuxos f;
    f.findContours(mask, kMinArea, kMaxArea, kConsidered, false, true);
    ReferenceBlobs found;
    found.find(mask.getCvImage(), kMinArea, kMaxArea, kConsidered);
    return sameBlobs(f.blobs, found.blobs);
}
}  // namespace

BENCHMARK_CAPTURE(finder, SmallBlobs, smallBlobs);
BENCHMARK_CAPTURE(reference, SmallBlobs, smallBlobs);
BENCHMARK_CAPTURE(finder, LargeBlobs, largeBlobs);
BENCHMARK_CAPTURE(reference, LargeBlobs, largeBlobs);

int main(int argc, char** argv) {
    const std::pair<const char*, void (*)(ofxCvGrayscaleImage&)> masks[] = {{"SmallBlobs", smallBlobs},
                                                                            {"LargeBlobs", largeBlobs}};
    bool identical = true;
    for (const auto& [name, makeMask] : masks) {
        if (sameRecords(makeMask)) continue;
        std::printf("DIFFERS: %s, blob records\n", name);
        identical = false;
    }
    if (!identical) {
        std::printf("bench_blob_finder: records differ from the reference; nothing timed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
