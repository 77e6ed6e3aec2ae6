// The way out with a camera open: the kit's exit handler closes every camera and then calls the
// application's exit(), before the application is destroyed; and the program, on the test camera,
// ends at once with status 0 on escape and on the close box, with frames flowing or none, and loses
// no memory on the ways out that the timed cases run without the leak check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "appProcess.h"
#include "fakeCameraDevice.h"
#include "fakeCameraPattern.h"
#include "glTestWindow.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofSyntheticCamera.h"
#include "ofVideoGrabber.h"
#include "tempConfigHome.h"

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

    void setup() override { grabber_.initGrabber(320, 240); }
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

enum class Way { Escape, CloseBox };
struct ExitCase {
    const char* what;
    Way way;
    bool stalled;
};

// One run of the program on the test camera, with a configuration folder of its own.
struct ExitRun {
    TempConfigHome config;
    FakeCameraDevice camera;
    AppProcess app;

    // Starts the program (with the sanitized build's leak check at exit or without it), waits for
    // the camera's frames on the screen (the capture thread reading and converting them), stalls the
    // camera if the case asks, and asks the program to end the case's way: the moment the request
    // left, or none when the program never showed the camera's frames.
    std::optional<AppProcess::SentAt> showFramesThenEnd(const ExitCase& c, bool leaksChecked) {
        for (const auto& [name, value] : camera.environment()) app.setEnvironment(name, value);
        if (!leaksChecked) {
            const char* asan = std::getenv("ASAN_OPTIONS");
            app.setEnvironment("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
        }
        if (!app.start() || !app.waitUntil([&] {
                int w = 0, h = 0;
                std::vector<Rgb> shot = app.screenshot(w, h);
                return w >= 320 && fakeCamera::decodeFrameNumber(&shot[0].r, static_cast<size_t>(w) * 3) >= 0;
            }))
            return std::nullopt;
        if (c.stalled) {
            camera.stall();
            // The capture thread now waits inside OpenCV for a frame that does not come.
            app.settle(1000);
        }
        return c.way == Way::Escape ? app.key("Escape") : app.closeWindow();
    }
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

TEST(App_CameraExit, EscapeAndTheCloseBoxEndTheProgramAtOnceWithStatusZero) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    const ExitCase cases[] = {
        {"escape, frames flowing", Way::Escape, false},
        {"escape, camera silent", Way::Escape, true},
        {"close box, frames flowing", Way::CloseBox, false},
        {"close box, camera silent", Way::CloseBox, true},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExitRun run;
        // A sanitized build's leak check at exit takes a second of its own idle, and 4 to 8 s at load
        // 3 x cores, as long as an exit that waits on the camera; LeakCheckedOnTheWaysOut checks them.
        const std::optional<AppProcess::SentAt> sent = run.showFramesThenEnd(c, /*leaksChecked=*/false);
        ASSERT_TRUE(sent);
        EXPECT_EQ(run.app.waitExit(), 0);
        const auto took = std::chrono::steady_clock::now() - *sent;
        // An exit that waits on the camera waits out OpenCV's 10 s for a frame (8.5 s and more were
        // seen); a sound one takes up to about a second in a sanitized build at load 3 x cores. The
        // goal of half a second is measured by scripts/measure-camera.
        EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 4000);
    }
}

// The two ways out that no other program test takes, with the leak check on (in the sanitized
// build; the plain build checks none, and they are simply an exit with status 0): a block lost on
// the way out is reported and fails the exit's status. No time limit: the check takes seconds
// under load; the wait bounds a hang only.
TEST(App_CameraExit, LeakCheckedOnTheWaysOut) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    constexpr int kHangBoundMs = 180000;
    const ExitCase cases[] = {
        {"close box, frames flowing", Way::CloseBox, false},
        {"escape, camera silent", Way::Escape, true},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExitRun run;
        ASSERT_TRUE(run.showFramesThenEnd(c, /*leaksChecked=*/true));
        EXPECT_EQ(run.app.waitExit(kHangBoundMs), 0);
        EXPECT_FALSE(run.app.running()) << "no end within the hang bound";
        EXPECT_TRUE(run.app.output().find("LeakSanitizer") == std::string::npos)
            << "the leak check reported memory lost (the program's output follows)";
    }
}
