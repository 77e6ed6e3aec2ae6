/*
 * Puts a synthetic camera into the tracker's grabber before setup; each test then pushes a 320 x
 * 240 RGB frame and runs one update.
 */
#include "trackerFixture.h"

#include <memory>

void TrackerTest::SetUp() {
    auto cam = std::make_unique<ofSyntheticCamera>();
    // The grabber owns the camera after the move, so this pointer is valid only while tracker
    // lives.
    camera = cam.get();
    tracker.grabber.setBackend(std::move(cam));
    ofSetLogLevel(OF_LOG_WARNING);
    tracker.setup();
    ofSetLogLevel(OF_LOG_NOTICE);
    tracker.setupHsbValues(5, 5, 5, 5, 5, 5);
    // The corners of the whole 320 x 240 frame, so the warp maps the image onto itself.
    tracker.setupWarpValues(0, 0, 320, 0, 320, 240, 0, 240);
}

void TrackerTest::feed(const std::vector<unsigned char>& rgb) {
    camera->setFrame(rgb);
    tracker.update();
}

std::vector<unsigned char> TrackerTest::solidFrame(unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> f(320 * 240 * 3);
    for (size_t i = 0; i < f.size(); i += 3) {
        f[i] = r;
        f[i + 1] = g;
        f[i + 2] = b;
    }
    return f;
}

std::vector<unsigned char> TrackerTest::gradientFrame() {
    std::vector<unsigned char> f(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            unsigned char* p = &f[(y * 320 + x) * 3];
            // x 0 gives 0 and x 319 gives 255; y 239 likewise gives green 255.
            p[0] = static_cast<unsigned char>(x * 255 / 319);
            p[1] = static_cast<unsigned char>(y * 255 / 239);
            p[2] = 40;
        }
    return f;
}
