// The program with a camera, as a user runs it: the test camera (a USB webcam played by a preloaded
// library) at /dev/video0, the program on its own X server. Frames on the screen are told apart by
// the frame number the camera's picture carries; what the program set on the camera is the camera's
// own record of its control sets.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <string>
#include <vector>

#include "appCameraFixture.h"
#include "fakeCameraPattern.h"
#include "glTestWindow.h"
#include "ofPreferences.h"
#include "ofVideoSettingsDialog.h"

namespace {
using Dialog = ofVideoSettingsDialog;
// From the camera back to its first new frame on the screen. A lost camera is looked for every
// second, each look waiting up to a second for a frame here: a sound program showed a new frame
// within 4.2 s in a sanitized build at load 4 x cores, one that never uses the camera again shows
// none (the wait gives up after 30 s). The goal of 2 s is measured by scripts/measure-camera.
constexpr int kBackLimitMs = 10000;
}  // namespace

TEST_F(AppCameraTest, App_Camera_LiveFramesReachTheCameraViewTheWarpedGreyAndTheMask) {
    struct Case {
        const char* what;
        bool only640x480;
    };
    // A camera that cannot send 320 x 240 still gives the tracker 320 x 240 frames.
    for (Case c : {Case{"320 x 240", false}, Case{"640 x 480 only", true}}) {
        SCOPED_TRACE(c.what);
        FakeCameraDevice device;
        device.offerOnly640x480(c.only640x480);
        AppProcess program;
        ASSERT_TRUE(startOn(program, device));
        int w = 0, h = 0;
        std::vector<Rgb> shot = program.screenshot(w, h);
        ASSERT_EQ(w, 1024);
        const size_t row = static_cast<size_t>(w) * 3;
        const long frame = fakeCamera::decodeFrameNumber(&shot[0].r, row);
        ASSERT_GE(frame, 0);
        // The same frame, warped onto itself by the default corners, in grey.
        EXPECT_EQ(fakeCamera::decodeFrameNumber(&shot[kViewWidth].r, row), frame);
        // The mask holds the dark pixels under the default colour values: the frame's cells inverted.
        EXPECT_EQ(fakeCamera::decodeFrameNumber(&shot[2 * kViewWidth].r, row),
                  static_cast<long>(~frame & (fakeCamera::kFrameNumberModulus - 1)));
        EXPECT_GE(msUntilNewFrame(program, frame), 0);
        program.key("Escape");
        EXPECT_EQ(program.waitExit(), 0);
    }
}

TEST_F(AppCameraTest, App_Camera_PListsTheControlsWithTheirCurrentValues) {
    ASSERT_TRUE(start());
    app.key("p");
    // The camera's adjustable controls in its order, at their defaults; its read-only privacy control
    // is left out.
    struct Row {
        const char* name;
        double share;  // of its range
    };
    const Row rows[] = {{"Brightness", 128 / 255.0},
                        {"Contrast", 32 / 255.0},
                        {"Saturation", 32 / 255.0},
                        {"White Balance, Automatic", 1},
                        {"Gain", 0},
                        {"Power Line Frequency", 1},
                        {"White Balance Temperature", (4600 - 2800) / 3700.0},
                        {"Auto Exposure", 1},
                        {"Exposure Time, Absolute", (250 - 3) / 2044.0}};
    const int count = static_cast<int>(std::size(rows));
    const int panelBottom = Dialog::FIRST_ROW_Y + count * Dialog::ROW_HEIGHT + 36;
    const Rgb panel = hexRgb(Dialog::PANEL_COLOR), bar = hexRgb(Dialog::BAR_COLOR);
    int w = 0, h = 0;
    std::vector<Rgb> shot;
    ASSERT_TRUE(app.waitUntil([&] {
        shot = app.screenshot(w, h);
        return w == 1024 && shot[static_cast<size_t>(panelBottom - 2) * w + Dialog::PANEL_X + 2] == panel;
    }));
    EXPECT_NE(shot[static_cast<size_t>(panelBottom + 2) * w + Dialog::PANEL_X + 2], panel) << "one row too many";
    for (int i = 0; i < count; ++i) {
        const int baseline = Dialog::FIRST_ROW_Y + i * Dialog::ROW_HEIGHT;
        int filled = 0;
        for (int y = baseline - 10; y < baseline; ++y)
            for (int x = Dialog::BAR_X; x < Dialog::BAR_X + Dialog::BAR_WIDTH; ++x)
                filled += shot[static_cast<size_t>(y) * w + x] == bar;
        // The bar is 8 pixels high and as long as the value's share of the range.
        EXPECT_NEAR(filled / 8.0, (Dialog::BAR_WIDTH - 2) * rows[i].share, 1.5) << rows[i].name;
    }
    // Escape ends the dialog, then the program.
    app.key("Escape");
    app.settle();
    EXPECT_TRUE(app.running());
    quit();
}

TEST_F(AppCameraTest, App_Camera_ConfirmedSettingsAreStoredAndTheNextStartAppliesThem) {
    ASSERT_TRUE(start());
    // Brightness, the first control, ten steps up, and kept.
    ASSERT_TRUE(openDialog());
    app.key("Prior");
    app.key("Return");
    ASSERT_TRUE(app.waitUntil([&] { return !storedSettings().empty(); }));
    EXPECT_EQ(storedSettings(), defaultSettings(138));
    EXPECT_TRUE(contains(camera.controlSets(), "Brightness=138"));
    // Frames come again once the dialog is closed.
    EXPECT_GE(msUntilNewFrame(shownFrame()), 0);
    quit();

    camera.clearControlSets();
    AppProcess next;
    ASSERT_TRUE(startOn(next, camera));
    const std::vector<std::string> sets = camera.controlSets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front(), "Brightness=138");
    // Inactive controls refuse their own stored values (white balance temperature, exposure time):
    // the camera holds them already, so nothing is reported.
    EXPECT_EQ(next.output().find("refuses"), std::string::npos);
    next.key("Escape");
    EXPECT_EQ(next.waitExit(), 0);
}

TEST_F(AppCameraTest, App_Camera_CancelPutsTheOldValuesBackAndLogsErrorInDialogue) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(openDialog());
    app.key("Right");
    app.key("Right");
    app.key("Escape");
    ASSERT_TRUE(waitForOutput("error in  dialogue"));
    EXPECT_EQ(camera.controlSets(), (std::vector<std::string>{"Brightness=129", "Brightness=130", "Brightness=128"}));
    EXPECT_FALSE(fileExists(preferencesPath()));
    EXPECT_TRUE(app.running());
    quit();
}

TEST_F(AppCameraTest, App_Camera_AStoredValueTheCameraRefusesIsRetriedAfterTheOthers) {
    // Manual exposure time first, which the camera takes only once automatic exposure is off; and a
    // gain the camera refuses for good.
    camera.refuseControl("Gain");
    storeSettings(settingsText(
        {{V4L2_CID_EXPOSURE_ABSOLUTE, 300}, {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_GAIN, 7}}));
    ASSERT_TRUE(start());
    EXPECT_EQ(camera.controlSets(),
              (std::vector<std::string>{"Exposure Time, Absolute=300 refused", "Auto Exposure=1", "Gain=7 refused",
                                        "Exposure Time, Absolute=300", "Gain=7 refused"}));
    EXPECT_EQ(outputCount("refuses the stored value"), 1);
    quit();
}

TEST_F(AppCameraTest, App_Camera_AStalledCameraIsLostKeepsItsLastFrameAndResumesOnItsOwn) {
    // OpenCV gives up on a silent camera after a second instead of ten.
    ASSERT_TRUE(start({{"OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT", "1"}}));
    camera.stall();
    ASSERT_TRUE(waitForOutput("stopped delivering frames"));
    const long last = shownFrame();
    ASSERT_GE(last, 0);
    // Lost, the last frame stays and the keys go on: full screen and back.
    app.key("i");
    EXPECT_TRUE(app.waitUntil([&] { return app.geometry().width > 1024; }));
    app.key("i");
    EXPECT_TRUE(app.waitUntil([&] { return app.geometry().width == 1024; }));
    EXPECT_EQ(shownFrame(), last);
    // Long enough for several looks for the camera, each waiting out its silence.
    app.settle(2500);
    EXPECT_EQ(shownFrame(), last);

    camera.stall(false);
    const int ms = msUntilNewFrame(last);
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, kBackLimitMs);
    EXPECT_TRUE(waitForOutput("delivers frames again"));
    EXPECT_EQ(outputCount("stopped delivering frames"), 1);
    EXPECT_EQ(outputCount("delivers frames again"), 1);
    quit();
}

TEST_F(AppCameraTest, App_Camera_AnUnplugIsNoticedAtOnceAndThePluggedBackCameraResumesWithItsSettings) {
    struct Case {
        const char* what;
        int node;  // where it comes back; -1 at its old path
        const char* path;
    };
    for (Case c : {Case{"at its path", -1, "/dev/video0"}, Case{"at another path", 3, "/dev/video3"}}) {
        SCOPED_TRACE(c.what);
        TempConfigHome config;
        FakeCameraDevice device;
        ofPreferences prefs(config.path() + "/colorTrackingApp/preferences");
        prefs.set(kSettingsKey, defaultSettings(90));
        ASSERT_TRUE(prefs.save());
        AppProcess program;
        ASSERT_TRUE(startOn(program, device));

        const auto unplugged = Clock::now();
        device.unplug();
        ASSERT_TRUE(program.waitUntil([&] { return occurrences(program.output(), "stopped delivering") > 0; }));
        // A read that waits out OpenCV's 10 s for a frame notices the unplug only then; a sound one
        // sees it within a frame, well under a second in a sanitized build at load 3 x cores.
        EXPECT_LT(msSince(unplugged), 5000);
        const long last = shownFrame(program);

        device.clearControlSets();
        device.plugIn(c.node);
        const int ms = msUntilNewFrame(program, last);
        EXPECT_GE(ms, 0);
        EXPECT_LE(ms, kBackLimitMs);
        EXPECT_TRUE(program.waitUntil([&] { return occurrences(program.output(), "delivers frames again") > 0; }));
        EXPECT_EQ(occurrences(program.output(), std::string("(") + c.path + ") delivers frames again"), 1);
        // The camera came back with its defaults; the stored settings are applied anew.
        EXPECT_TRUE(program.waitUntil([&] { return contains(device.controlSets(), "Brightness=90"); }));
        program.key("Escape");
        EXPECT_EQ(program.waitExit(), 0);
    }
}
