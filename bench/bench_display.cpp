// One frame of the debug display: colorTracking::draw() plus drawWarpIn() in a 1024 x 768 window
// (under Xvfb, Mesa's software renderer), with unchanged images and after an update that changed
// them, glFinish included so that the renderer's work counts. Goals: no texture upload of an
// unchanged image and no remade value lines ("text/frame"), and update plus draw under 2 ms.
// The first two are checked before anything is timed: an unchanged frame that uploads or remakes
// anything is named and the run exits 1. Without an X display it says so and ends.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "colorTracking.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofSyntheticCamera.h"
#include "quietConsole.h"

namespace {
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;

// The tracker as the program sets it up, on the synthetic camera, with a turned quadrilateral and a
// frame that gives it a few blobs and a marker.
struct Display {
    colorTracking tracker;
    Display() {
        auto camera = std::make_unique<ofSyntheticCamera>();
        ofSyntheticCamera* cam = camera.get();
        tracker.grabber.setBackend(std::move(camera));
        ofSetLogLevel(OF_LOG_WARNING);
        tracker.setup();
        tracker.setupHsbValues(60, 200, 200, 15, 55, 55);
        tracker.setupWarpValues(20, 10, 300, 30, 310, 230, 5, 200);
        std::vector<unsigned char> frame(320 * 240 * 3);
        std::mt19937 random(5);
        for (auto& v : frame) v = static_cast<unsigned char>(random() % 40);
        for (int y = 60; y < 110; ++y)
            for (int x = 100; x < 160; ++x) {
                unsigned char* p = &frame[(y * 320 + x) * 3];
                p[0] = 30, p[1] = 210, p[2] = 40;
            }
        cam->setFrame(frame);
        tracker.update();
    }
    long uploads() const {
        const ofxCvImage* images[] = {&tracker.colorImg, &tracker.hsvImg,   &tracker.hueImg,
                                      &tracker.satImg,   &tracker.briImg,   &tracker.maskImg,
                                      &tracker.grayImg,  &tracker.grayWarped, &tracker.maskWarped};
        long n = 0;
        for (const ofxCvImage* image : images) n += image->getTexture().uploadCount();
        return n;
    }
    void drawFrame() {
        ofSetupScreen(kWindowWidth, kWindowHeight);
        ofClearToBackground();
        tracker.draw();
        tracker.drawWarpIn();
        glFinish();
    }
};

Display& display() {
    static Display d;
    return d;
}

void unchanged(benchmark::State& state) {
    Display& d = display();
    d.drawFrame();
    long before = d.uploads();
    long remakes = d.tracker.valueLines.remakeCount();
    for (auto _ : state) d.drawFrame();
    state.counters["uploads/frame"] = benchmark::Counter(static_cast<double>(d.uploads() - before),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["text/frame"] = benchmark::Counter(
        static_cast<double>(d.tracker.valueLines.remakeCount() - remakes), benchmark::Counter::kAvgIterations);
}

void updateAndDraw(benchmark::State& state) {
    Display& d = display();
    long before = d.uploads();
    for (auto _ : state) {
        d.tracker.update();
        d.drawFrame();
    }
    state.counters["uploads/frame"] = benchmark::Counter(static_cast<double>(d.uploads() - before),
                                                         benchmark::Counter::kAvgIterations);
}

// On a shared machine the renderer's threads wait for cores: the fastest repetition shows the frame's
// own cost, the median what it costs under the machine's load.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Draws a frame, then one more with nothing changed: that one must upload and remake nothing.
bool unchangedFrameIsFree(FILE* out) {
    Display& d = display();
    d.drawFrame();
    long uploads = d.uploads(), remakes = d.tracker.valueLines.remakeCount();
    d.drawFrame();
    uploads = d.uploads() - uploads;
    remakes = d.tracker.valueLines.remakeCount() - remakes;
    if (uploads != 0) std::fprintf(out, "DIFFERS: unchanged frame, %ld texture uploads where none were due\n", uploads);
    if (remakes != 0) std::fprintf(out, "DIFFERS: unchanged frame, %ld value-line remakes where none were due\n", remakes);
    return uploads == 0 && remakes == 0;
}
}  // namespace

BENCHMARK(unchanged)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true)
    ->ComputeStatistics("min", fastest);
BENCHMARK(updateAndDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true)
    ->ComputeStatistics("min", fastest);

int main(int argc, char** argv) {
    const char* x = std::getenv("DISPLAY");
    if (x == nullptr || x[0] == '\0') {
        std::printf("bench_display: no X display (DISPLAY unset); nothing measured\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    static ofAppGlutWindow window;
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    QuietConsole console;
    if (!unchangedFrameIsFree(console.out)) {
        std::fprintf(console.out, "bench_display: an unchanged frame did work; nothing timed\n");
        return 1;
    }
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&console.report);
    reporter.SetErrorStream(&console.report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
