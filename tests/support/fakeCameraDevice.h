// A test camera for a program started by a test: a USB webcam at /dev/videoN that exists only in
// processes started with environment(), played by the preload library of support/fakeCamera/.
//
//   FakeCameraDevice camera;                    // control folder made; camera at /dev/video0
//   for (auto& [name, value] : camera.environment()) setenv(...);  // in the child, before exec
//   // or camera.exportEnvironment() in the forked child
//   camera.stall(); camera.stall(false);        // frames stop, and come again
//   camera.unplug(); camera.plugIn();           // the node goes (ENODEV, ENOENT) and comes back
//   camera.refuseControl("Gain");               // its sets fail (refuseControlOnce: the first only)
//   camera.controlSets();                       // {"Brightness=140", "Gain=3 refused", ...}
//   camera.callsAfterUnplug();                  // {"DQBUF", "close"}: the read ended, the program let go
//
// The camera: YUYV at 320 x 240 or 640 x 480, 30 frames a second, the picture of
// fakeCameraPattern.h (decodeFrameNumber() tells which frame is shown; the numbers count up over a
// program's run, across stalls, unplugs and reopenings); card "Test Camera", input "Camera 1"
// unless Options say otherwise. One camera per program; its /dev listing shows no other.
// Controls, as a typical webcam's V4L2 controls:
//   Brightness, Contrast, Saturation (0-255), Gain (0-255);  White Balance, Automatic (on) and
//   White Balance Temperature (2800-6500, step 10; inactive and refusing sets while automatic);
//   Power Line Frequency (menu 0-2); Auto Exposure (menu: 1 manual, 3 aperture priority, the
//   default) and Exposure Time, Absolute (3-2047; inactive, sets fail with EACCES, unless manual);
//   Privacy (read-only). Each program start and each plug-in begins with the defaults.
// Faults take effect within a frame period (the camera looks at its faults file on every call and
// frame) and last until switched off; the environment stays the same throughout.
// environment() preloads the library behind the sanitizer's runtime when this test runs sanitized
// (the program under test is built the same way).
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeCameraDevice {
public:
    struct Options {
        int node = 0;
        std::string card = "Test Camera";
        std::string input = "Camera 1";
        std::string busInfo = "usb-0000:00:14.0-1";
        // Every V4L2 call of the program and the camera's answer on its stderr.
        bool debug = false;
    };

    FakeCameraDevice();
    explicit FakeCameraDevice(Options options);
    ~FakeCameraDevice();
    FakeCameraDevice(const FakeCameraDevice&) = delete;
    FakeCameraDevice& operator=(const FakeCameraDevice&) = delete;

    const std::string& controlDir() const { return dir_; }
    const Options& options() const { return options_; }
    // Where the camera is plugged in now (or was last): "/dev/videoN".
    std::string devicePath() const;

    // The variables a program needs to see the camera: LD_PRELOAD and the FAKE_CAMERA_* settings.
    std::vector<std::pair<std::string, std::string>> environment() const;
    // Sets environment() in this process: for a forked child before it execs the program.
    void exportEnvironment() const;

    // Stall: the stream stays on but no frames come.
    void stall(bool on = true);
    // Unplug: the node leaves /dev and cannot be opened (ENOENT); calls on open descriptors fail
    // with ENODEV, and the descriptors stay readable.
    void unplug();
    // Plugs the camera back in, at its node or at another (a new path, as a replug may give).
    void plugIn(int node = -1);
    // No 320 x 240: every format negotiated from now on gets 640 x 480.
    void offerOnly640x480(bool on = true);
    // Sets of this control (by its V4L2 name, e.g. "Brightness") fail with EINVAL.
    void refuseControl(const std::string& name, bool on = true);
    // Only the first set of this control in each run of the program fails so: a value that a
    // second try gets in.
    void refuseControlOnce(const std::string& name, bool on = true);

    // Every VIDIOC_S_CTRL so far, oldest first: "NAME=VALUE" (the value in force after it) or
    // "NAME=VALUE refused" (the value asked for).
    std::vector<std::string> controlSets() const;
    void clearControlSets() const;
    // The program's calls on descriptors of the camera since unplugged, oldest first: "DQBUF" for a
    // read that ended on the unplug, "close" for a descriptor closed.
    std::vector<std::string> callsAfterUnplug() const;

private:
    void writeFaults() const;

    Options options_;
    std::string dir_;
    int node_;
    bool stalled_ = false;
    bool unplugged_ = false;
    bool only640x480_ = false;
    std::set<std::string> refused_;
    std::set<std::string> refusedOnce_;
};
