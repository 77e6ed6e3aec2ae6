/*
 * Helpers and the AppCameraTest fixture that run the program against the fake camera and watch it
 * from outside. shownFrame reads the frame number the camera pattern carries out of a window
 * screenshot, and startOn and msUntilNewFrame poll AppProcess until that number appears or
 * changes. The stored-settings helpers read and write the preferences file under the fixture's
 * config folder. settingsText and defaultValues build the text that tests compare against what the
 * dialog stores.
 */
#include "appCameraFixture.h"

#include <linux/videodev2.h>

#include "fakeCameraPattern.h"
#include "glTestWindow.h"
#include "ofPreferences.h"
#include "ofVideoSettingsDialog.h"

// decodeFrameNumber gets the screenshot as raw bytes with a row stride of width * 3, which holds
// only if Rgb has no padding.
static_assert(sizeof(Rgb) == 3, "a screenshot is packed RGB");

int msSince(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

std::string settingsText(const std::vector<std::pair<unsigned, int>>& values) {
    std::string text;
    for (const auto& [id, value] : values) {
        // Pairs are separated by single spaces with none in front: {{1,5},{2,7}} gives "1=5 2=7".
        text += (text.empty() ? "" : " ") + std::to_string(id) + "=" + std::to_string(value);
    }
    return text;
}

std::vector<std::pair<unsigned, int>> defaultValues(int brightness) {
    return {{V4L2_CID_BRIGHTNESS, brightness},
            {V4L2_CID_CONTRAST, 32},
            {V4L2_CID_SATURATION, 32},
            {V4L2_CID_AUTO_WHITE_BALANCE, 1},
            {V4L2_CID_GAIN, 0},
            {V4L2_CID_POWER_LINE_FREQUENCY, 2},
            {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600},
            {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY},
            {V4L2_CID_EXPOSURE_ABSOLUTE, 250}};
}

std::string defaultSettings(int brightness) { return settingsText(defaultValues(brightness)); }

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // Each search restarts one character past the last hit, so overlapping matches count: "aa" in
    // "aaa" counts 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

void AppCameraTest::SetUp() {
    // When GlTestWindow::available() says no, each test of this fixture is skipped, not failed.
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
}

bool AppCameraTest::startOn(AppProcess& program, const FakeCameraDevice& device, const Environment& extra) {
    // The camera's variables go in first and the extra ones after, so an extra variable with the
    // same name is set later in the child and wins.
    for (const auto& [name, value] : device.environment()) program.setEnvironment(name, value);
    for (const auto& [name, value] : extra) program.setEnvironment(name, value);
    // Ready only once the camera view shows a decodable frame number, which is more than start's
    // own check that the window has drawn something.
    return program.start() && program.waitUntil([&] { return shownFrame(program) >= 0; });
}

long AppCameraTest::shownFrame(AppProcess& program) {
    int w = 0, h = 0;
    std::vector<Rgb> shot = program.screenshot(w, h);
    // A window narrower than the view or shorter than the pattern cannot hold it, so there is
    // nothing to decode; this also keeps the read from shot[0] inside the pixels.
    if (w < kViewWidth || h < fakeCamera::kPatternHeight) return -1;
    return fakeCamera::decodeFrameNumber(&shot[0].r, static_cast<size_t>(w) * 3);
}

int AppCameraTest::msUntilNewFrame(AppProcess& program, long seen) {
    const auto from = Clock::now();
    const bool came = program.waitUntil([&] {
        const long now = shownFrame(program);
        // A -1, meaning no frame number is visible, does not count as a new frame.
        return now >= 0 && now != seen;
    });
    // The time is taken from before the first poll, so it includes up to one poll interval of
    // waitUntil's delay.
    return came ? msSince(from) : -1;
}

bool AppCameraTest::waitForOutput(const std::string& text) {
    return app.waitUntil([&] { return outputCount(text) > 0; });
}

std::string AppCameraTest::storedSettings() const {
    ofPreferences prefs(preferencesPath());
    // A missing or unreadable preferences file reads as empty text.
    return prefs.load() ? prefs.get(kSettingsKey) : "";
}

void AppCameraTest::storeSettings(const std::string& value) const {
    ofPreferences prefs(preferencesPath());
    prefs.set(kSettingsKey, value);
    // ASSERT only leaves this helper on failure; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(prefs.save());
}

bool AppCameraTest::openDialog() {
    using Dialog = ofVideoSettingsDialog;
    app.key("p");
    return app.waitUntil([&] {
        int w = 0, h = 0;
        std::vector<Rgb> shot = app.screenshot(w, h);
        // The dialog counts as open once the window is 1024 wide and the pixel two in from the
        // panel's top-left corner has the panel colour; the width check also keeps the index
        // inside the shot.
        return w == 1024 && shot[static_cast<size_t>(Dialog::PANEL_Y + 2) * w + Dialog::PANEL_X + 2] ==
                                hexRgb(Dialog::PANEL_COLOR);
    });
}

void AppCameraTest::quit() {
    app.key("Escape");
    // waitExit gives -1 on a timeout or a kill, so either one fails this expectation, as does any
    // nonzero status.
    EXPECT_EQ(app.waitExit(), 0);
}
