// The system's cameras through V4L2: the devices are the capture nodes /dev/video*, named by their
// card and current input; frames come through OpenCV's videoio (V4L2 backend).
//
// OpenCV's read blocks, up to 10 s (its OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT) when a camera stops
// sending, so a capture thread of this class does the reading and leaves only the newest frame in a
// mailbox; poll(), on the main thread, takes it and converts it (BGR to RGB, resized if the device
// kept another size) and never waits. A read that fails (at once for an unplugged camera, after that
// wait for one that stopped sending) makes isLost() true and releases the device. The thread then
// looks for the camera again about once a second: a device with its card and input name, at its old
// path or another. Once it delivers again, isLost() is false and takeFoundAgain() reports it.
// pause() holds the thread before its next read or look for the camera; a read already under way
// may still end in a loss. resume() lets the thread go on in either case: reading, or looking.
//
// close() never waits on the camera: it wakes the thread out of a read with a signal whose handler
// does nothing and does not restart calls, so OpenCV's wait for the device ends at once.
//
// The controls (brightness, contrast, exposure, ...) are the device's V4L2 controls: integer,
// boolean and menu controls that are neither disabled nor read-only.
#pragma once

#include <atomic>
#include <chrono>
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
    bool takeFoundAgain(ofVideoDevice& device) override;

    // The number N of a device node named "videoN", or -1 for any other name.
    static int videoNodeIndex(const std::string& name);
    // Whether a control of this V4L2 type and these flags belongs in the settings dialog.
    static bool isAdjustable(unsigned type, unsigned flags);
    // The lost camera among devices: one with its card and input name, the one at its old path when
    // there are several; null when it is not there.
    static const ofVideoDevice* findAgain(const std::vector<ofVideoDevice>& devices, const ofVideoDevice& lost);

private:
    // Opens the capture at path and reads its first frame into first; false, released, without one.
    bool openCapture(const std::string& path, cv::Mat& first);
    void captureLoop();
    bool stopping();
    // Waits out delay, then while paused; false once close() asks the thread to end.
    bool waitToGoOn(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void reopenControls(const std::string& path);

    cv::VideoCapture capture_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    bool stop_ = false;
    bool paused_ = false;
    bool threadEnded_ = false;
    std::atomic<bool> lost_{false};
    std::atomic<bool> foundAgain_{false};
    ofVideoDevice device_;  // the camera as opened; the capture thread's while it runs
    ofVideoDevice found_;   // where the thread found it again, under mutex_
    int width_ = 0;
    int height_ = 0;
    ofFrameMailbox mailbox_;
    // Main-thread buffers: the frame taken from the mailbox and its resized form.
    cv::Mat taken_;
    cv::Mat scratch_;
    // A second handle on the device for its controls, which V4L2 allows beside the capture; main thread only.
    int controlFd_ = -1;
};
