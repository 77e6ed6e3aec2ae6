// The program with a camera, as a user runs it: the test camera (a USB webcam played by a preloaded
// library) at /dev/video0, the program on its own X server. Frames on the screen are told apart by
// the frame number the camera's picture carries; what the program set on the camera is the camera's
// own record of its control sets; the settings the dialog stored are read back from the preferences.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "appProcess.h"
#include "fakeCameraDevice.h"
#include "tempConfigHome.h"

using Clock = std::chrono::steady_clock;
// The camera view's width at the window's origin.
constexpr int kViewWidth = 320;
// The preferences key of the test camera's settings.
constexpr const char* kSettingsKey = "ofVideoSettings-Test Camera-Camera 1";

int msSince(Clock::time_point t);
// Stored camera settings: "id=value" pairs in this order.
std::string settingsText(const std::vector<std::pair<unsigned, int>>& values);
// The camera's default values with this brightness, as the dialog stores them: every adjustable
// control, in the camera's order.
std::vector<std::pair<unsigned, int>> defaultValues(int brightness);
// The same as stored settings.
std::string defaultSettings(int brightness);
int occurrences(const std::string& text, const std::string& part);
bool contains(const std::vector<std::string>& lines, const std::string& line);

class AppCameraTest : public ::testing::Test {
protected:
    void SetUp() override;

    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the program on the camera and waits until its frames are on the screen.
    static bool startOn(AppProcess& program, const FakeCameraDevice& device, const Environment& extra = {});
    bool start(const Environment& extra = {}) { return startOn(app, camera, extra); }

    // The camera's frame number in the camera view, or -1 when none shows there.
    static long shownFrame(AppProcess& program);
    long shownFrame() { return shownFrame(app); }

    // Waits until a frame other than this one is shown; the time it took, or -1 when none came.
    static int msUntilNewFrame(AppProcess& program, long seen);
    int msUntilNewFrame(long seen) { return msUntilNewFrame(app, seen); }

    int outputCount(const std::string& text) const { return occurrences(app.output(), text); }
    bool waitForOutput(const std::string& text);

    std::string preferencesPath() const { return config.path() + "/colorTrackingApp/preferences"; }
    std::string storedSettings() const;
    void storeSettings(const std::string& value) const;

    // "p", and the settings dialog's panel on the screen.
    bool openDialog();

    // Ends the program with escape: status 0.
    void quit();

    TempConfigHome config;
    FakeCameraDevice camera;
    AppProcess app;
};
