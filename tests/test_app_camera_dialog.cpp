// A camera lost while its settings dialog is open, as a user meets it. The camera goes silent and
// "p" follows at once, so the read under way still waits on the camera when the dialog holds
// capture; that read gives up (OpenCV's wait for a frame runs out) or ends on an unplug while the
// dialog is open. However the dialog ends, the camera is looked for, found again once it is back,
// its frames reach the screen, and its stored settings, the ones just confirmed included, are
// applied to it anew; after a cancel the values the dialog started from go to it first, so that a
// control with no stored setting gets its old value back too.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "appCameraFixture.h"

namespace {
enum class Loss { Stall, Unplug };

struct DialogCase {
    const char* name;
    Loss loss;
    bool confirm;  // return; otherwise escape
};

// The case's name in the test's output, instead of its bytes.
void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

// How long OpenCV waits for a frame of the silent camera before its read gives up: long enough for
// "p" and the changes in the dialog to land before it on a loaded machine running the sanitized build.
constexpr int kReadTimeoutS = 3;
// Brightness as stored before the start, and after ten steps up in the dialog.
constexpr int kStoredBrightness = 90;
constexpr int kChangedBrightness = 100;
// Contrast, which has no stored setting at the start: the camera's default, and ten steps up.
constexpr int kDefaultContrast = 32;
constexpr int kChangedContrast = 42;

// The settings as the dialog stores them, with this brightness and contrast; without contrast, as
// stored before the start.
std::string settingsWith(int brightness, int contrast = -1) {
    std::vector<std::pair<unsigned, int>> values;
    for (auto [id, value] : defaultValues(brightness)) {
        if (id != V4L2_CID_CONTRAST) {
            values.emplace_back(id, value);
        } else if (contrast >= 0) {
            values.emplace_back(id, contrast);
        }
    }
    return settingsText(values);
}

class AppCameraDialogTest : public AppCameraTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    // Waits until the camera's record holds a set of this control to this value.
    bool waitForSet(const std::string& control, int value) {
        const std::string set = control + "=" + std::to_string(value);
        return app.waitUntil([&] { return contains(camera.controlSets(), set); });
    }
};
}  // namespace

TEST_P(AppCameraDialogTest, App_CameraDialog_ACameraLostWhileTheDialogIsOpenIsFoundAgainWithItsSettings) {
    const DialogCase& c = GetParam();
    storeSettings(settingsWith(kStoredBrightness));
    // The unplug must end the waiting read, so OpenCV's own ten seconds stay in force there.
    Environment environment;
    if (c.loss == Loss::Stall) {
        environment = {{"OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT", std::to_string(kReadTimeoutS)}};
    }
    ASSERT_TRUE(start(environment));
    ASSERT_TRUE(waitForSet("Brightness", kStoredBrightness));

    camera.stall();
    const auto stalled = Clock::now();
    ASSERT_TRUE(openDialog());
    // Brightness, the first control, and contrast, the second, ten steps up each; they reach the
    // camera while the read still waits.
    for (const char* key : {"Prior", "Down", "Prior"}) app.key(key);
    ASSERT_TRUE(waitForSet("Brightness", kChangedBrightness));
    ASSERT_TRUE(waitForSet("Contrast", kChangedContrast));
    if (c.loss == Loss::Stall) {
        // Two seconds past OpenCV's wait: the read has given up, with the dialog still open.
        app.settle(std::max(0, kReadTimeoutS * 1000 + 2000 - msSince(stalled)));
    } else {
        camera.unplug();
        // The read under way ends on the unplug and the program lets the camera go, all while the
        // dialog is open: the loss the dialog's end must hand on to the capture.
        ASSERT_TRUE(app.waitUntil([&] { return contains(camera.callsAfterUnplug(), "close"); }));
        EXPECT_TRUE(contains(camera.callsAfterUnplug(), "DQBUF"));
    }
    ASSERT_TRUE(app.running());
    EXPECT_EQ(outputCount("stopped delivering frames"), 0) << "the dialog holds the frame loop";

    app.key(c.confirm ? "Return" : "Escape");
    const std::string kept = c.confirm ? settingsWith(kChangedBrightness, kChangedContrast)
                                       : settingsWith(kStoredBrightness);
    if (c.confirm) {
        // The values shown are kept although the camera is gone.
        EXPECT_TRUE(app.waitUntil([&] { return storedSettings() == kept; }));
    } else {
        EXPECT_TRUE(waitForOutput("error in  dialogue"));
    }
    ASSERT_TRUE(waitForOutput("stopped delivering frames"));
    EXPECT_EQ(storedSettings(), kept);
    // The last frame, once the window is drawn again without the dialog.
    long last = -1;
    ASSERT_TRUE(app.waitUntil([&] { return (last = shownFrame()) >= 0; }));

    camera.clearControlSets();
    camera.stall(false);
    if (c.loss == Loss::Unplug) camera.plugIn();
    const int ms = msUntilNewFrame(last);
    EXPECT_GE(ms, 0) << "no frame since the camera came back";
    // The camera is looked for once a second, so frames come within two seconds; a sanitized build
    // on a loaded machine takes a few more. A camera never looked for again sends none at all.
    EXPECT_LE(ms, 10000);
    EXPECT_TRUE(waitForOutput("delivers frames again"));
    EXPECT_EQ(outputCount("stopped delivering frames"), 1);
    EXPECT_EQ(outputCount("delivers frames again"), 1);
    // The stored settings go to the camera anew: the brightness confirmed, or the one cancelled back
    // to; and the contrast confirmed, or the one the dialog started from.
    EXPECT_TRUE(waitForSet("Brightness", c.confirm ? kChangedBrightness : kStoredBrightness));
    EXPECT_TRUE(waitForSet("Contrast", c.confirm ? kChangedContrast : kDefaultContrast));
    quit();
}

INSTANTIATE_TEST_SUITE_P(LossAndEnd, AppCameraDialogTest,
                         ::testing::Values(DialogCase{"StallThenCancel", Loss::Stall, false},
                                           DialogCase{"StallThenConfirm", Loss::Stall, true},
                                           DialogCase{"UnplugThenCancel", Loss::Unplug, false},
                                           DialogCase{"UnplugThenConfirm", Loss::Unplug, true}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });
