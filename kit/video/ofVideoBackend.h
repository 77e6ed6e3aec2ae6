// Where the grabber's frames come from: the system's V4L2 cameras (ofV4L2Camera), or a synthetic
// source for tests (ofSyntheticCamera). Every call comes from the main thread; none of them blocks
// while frames flow, except open(), which may wait for the device's first frame.
#pragma once

#include <string>
#include <vector>

struct ofVideoDevice {
    int id = 0;
    std::string deviceName;  // e.g. the V4L2 card name
    std::string inputName;   // e.g. the V4L2 input's name
    std::string path;        // e.g. /dev/video0
};

// One adjustable camera control (brightness, exposure, ...), as the device reports it.
struct ofVideoControl {
    int id = 0;
    std::string name;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
};

class ofVideoBackend {
public:
    virtual ~ofVideoBackend() {}

    virtual std::vector<ofVideoDevice> listDevices() = 0;
    // Opens the device at w x h; false when it cannot deliver frames.
    virtual bool open(const ofVideoDevice& device, int w, int h) = 0;
    // Never blocks. When a frame arrived since the last call, writes the newest one into rgb as
    // exactly w x h x 3 packed RGB bytes and returns true; otherwise leaves rgb alone and returns false.
    virtual bool poll(unsigned char* rgb, int w, int h) = 0;
    virtual void close() = 0;

    // Camera controls for the settings dialog. An empty list means the controls cannot be queried.
    virtual std::vector<ofVideoControl> listControls() { return {}; }
    virtual bool setControl(int id, int value) { (void)id; (void)value; return false; }
    // Holds capture (no frames are delivered) until resume(); false when the camera cannot be held.
    virtual bool pause() { return false; }
    // Lets capture go on after pause(), also when the camera was lost meanwhile: it is then looked
    // for as after any other loss. False when nothing is open to go on.
    virtual bool resume() { return false; }
    // True while the open device delivers nothing (unplugged, or it stopped sending for longer than
    // the capture library waits), although the device may still look open.
    virtual bool isLost() const { return false; }
    // True once after a lost camera delivers again, with the device as it is now found (the same
    // camera may come back at another path); false at every other call.
    virtual bool takeFoundAgain(ofVideoDevice& device) { (void)device; return false; }
};
