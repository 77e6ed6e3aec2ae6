// The way out with a camera open: the kit's exit handler closes every camera and then calls the
// application's exit(), before the application is destroyed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "glDriverPin.h"
#include "glTestWindow.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofSyntheticCamera.h"
#include "ofVideoGrabber.h"

namespace {
// Says on stderr, in order, what the kit did to it on the way out.
class ExitProbe : public ofBaseApp {
public:
    ExitProbe() {
        auto cam = std::make_unique<ofSyntheticCamera>();
        camera_ = cam.get();
        grabber_.setBackend(std::move(cam));
    }
    ~ExitProbe() override { std::fprintf(stderr, "destroyed\n"); }

    void setup() override {
        keepGlDriverLoaded();
        grabber_.initGrabber(320, 240);
    }
    // A few turns of the frame loop, then the process ends as any program may: with exit().
    void update() override {
        if (++updates_ == 3) std::exit(0);
    }
    void exit() override { std::fprintf(stderr, "exit() with the camera %s\n", camera_->isOpen() ? "open" : "closed"); }

private:
    ofVideoGrabber grabber_;
    ofSyntheticCamera* camera_;
    int updates_ = 0;
};
}  // namespace

TEST(AppRunner_Exit, ClosesEveryCameraThenCallsExitBeforeTheAppIsDestroyed) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ofAppGlutWindow window;
            ofSetupOpenGL(&window, 64, 64, OF_WINDOW);
            ofRunApp(new ExitProbe());
        },
        testing::ExitedWithCode(0), "exit\\(\\) with the camera closed\ndestroyed\n");
}
