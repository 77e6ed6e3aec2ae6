// The system's cameras through V4L2: the devices are the capture nodes /dev/video*, named by their
// card and current input; frames come through OpenCV's videoio (V4L2 backend).
//
// OpenCV's read blocks, up to 10 s when a camera stops sending, so a capture thread of this class
// does the reading and leaves only the newest frame in a mailbox; poll(), on the main thread, takes
// it and converts it (BGR to RGB, resized if the device kept another size) and never waits. A read
// that fails (the camera was unplugged or stopped sending) ends the thread and makes isLost() true.
// The controls (brightness, contrast, exposure, ...) are the device's V4L2 controls: integer,
// boolean and menu controls that are neither disabled nor read-only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "ofFrameMailbox.h"
#include "ofVideoBackend.h"

class ofV4L2Camera : public ofVideoBackend {
public:
    ofV4L2Camera() = default;
    ~ofV4L2Camera() override;
    ofV4L2Camera(const ofV4L2Camera&) = delete;
    ofV4L2Camera& operator=(const ofV4L2Camera&) = delete;

    std::vector<ofVideoDevice> listDevices() override;
    bool open(const ofVideoDevice& device, int w, int h) override;
    bool poll(unsigned char* rgb, int w, int h) override;
    void close() override;
    std::vector<ofVideoControl> listControls() override;
    bool setControl(int id, int value) override;
    bool pause() override;
    bool resume() override;
    bool isLost() const override { return lost_; }

    // The number N of a device node named "videoN", or -1 for any other name.
    static int videoNodeIndex(const std::string& name);
    // Whether a control of this V4L2 type and these flags belongs in the settings dialog.
    static bool isAdjustable(unsigned type, unsigned flags);

private:
    void captureLoop();

    cv::VideoCapture capture_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool paused_ = false;
    std::atomic<bool> lost_{false};
    ofFrameMailbox mailbox_;
    // Main-thread buffers: the frame taken from the mailbox and its resized form.
    cv::Mat taken_;
    cv::Mat scratch_;
    // A second handle on the device for its controls, which V4L2 allows beside the capture.
    int controlFd_ = -1;
};
