// One timing of the built program on the test camera, started and driven as the program tests do
// (support/appProcess, support/fakeCameraDevice), printed in milliseconds; scripts/measure-camera
// runs it several times for each measurement. Usage: camera_timing MEASUREMENT, one of
//   exit-flowing   escape to the end of the program, frames flowing;
//   exit-silent    the same with the camera stalled for a second before;
//   back-stall     a stall long enough for the camera to be lost ends: to the first new frame shown;
//   back-unplug    an unplugged camera is plugged back in: to the first new frame shown.
// The camera comes back at a random point of the program's search for it, so that repeated runs
// meet its whole cycle.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "appProcess.h"
#include "fakeCameraDevice.h"
#include "fakeCameraPattern.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(30);

int msSince(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The camera's frame number in the camera view, or -1 when none shows there.
long shownFrame(AppProcess& app) {
    int w = 0, h = 0;
    std::vector<Rgb> shot = app.screenshot(w, h);
    if (w < fakeCamera::kPatternWidth || h < fakeCamera::kPatternHeight) return -1;
    return fakeCamera::decodeFrameNumber(&shot[0].r, static_cast<size_t>(w) * 3);
}

int fail(const char* what) {
    std::fprintf(stderr, "camera_timing: %s\n", what);
    return 1;
}

int timeExit(AppProcess& app, FakeCameraDevice& camera, bool silent) {
    if (silent) {
        camera.stall();
        // The capture thread now waits inside OpenCV for a frame that does not come.
        app.settle(1000);
    }
    // From just before the key's sender starts: the key's way to the program is part of the exit.
    const auto sent = app.key("Escape");
    while (app.running()) {
        if (Clock::now() - sent > kGiveUp) return fail("the program did not end");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int ms = msSince(sent);
    if (app.waitExit(0) != 0) return fail("the program ended with a status other than 0");
    std::printf("%d\n", ms);
    return 0;
}

int timeBack(AppProcess& app, FakeCameraDevice& camera, bool unplug) {
    if (unplug) {
        camera.unplug();
    } else {
        camera.stall();
    }
    if (!app.waitUntil([&] { return app.output().find("stopped delivering frames") != std::string::npos; }, 30000))
        return fail("the program did not notice that the camera went");
    std::mt19937 random{std::random_device{}()};
    app.settle(std::uniform_int_distribution<int>(0, 2000)(random));
    const long last = shownFrame(app);
    if (unplug) {
        camera.plugIn();
    } else {
        camera.stall(false);
    }
    const auto back = Clock::now();
    for (;;) {
        const long now = shownFrame(app);
        if (now >= 0 && now != last) break;
        if (Clock::now() - back > kGiveUp || !app.running()) return fail("no new frame came");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("%d\n", msSince(back));
    app.key("Escape");
    app.waitExit();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string measurement = argc == 2 ? argv[1] : "";
    const bool exit = measurement == "exit-flowing" || measurement == "exit-silent";
    if (!exit && measurement != "back-stall" && measurement != "back-unplug") {
        std::fprintf(stderr, "usage: camera_timing exit-flowing|exit-silent|back-stall|back-unplug\n");
        return 2;
    }
    FakeCameraDevice camera;
    AppProcess app;
    for (const auto& [name, value] : camera.environment()) app.setEnvironment(name, value);
    // For a stall, OpenCV gives up on the silent camera after a second instead of ten, as in the
    // program tests: the camera is lost at once, and each look for it waits that second for a frame.
    if (measurement == "back-stall") app.setEnvironment("OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT", "1");
    if (!app.start() || !app.waitUntil([&] { return shownFrame(app) >= 0; }, 30000))
        return fail("the program did not start showing the camera's frames");
    if (exit) return timeExit(app, camera, measurement == "exit-silent");
    return timeBack(app, camera, measurement == "back-unplug");
}
