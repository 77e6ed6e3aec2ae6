// A camera that shows whatever frame it is handed: the source the tests use in place of a device.
//
// setFrame() stores an RGB frame of any size; the next poll delivers the newest frame handed in
// since the last poll, converted to the grabber's size. By default it has one device, "synthetic
// camera" with the input "frames", and no controls. Tests can give it other devices, make opening
// fail, give it controls for the settings dialog (one may refuse every set), make pausing fail, and
// unplug it mid-run and plug it back in.
#pragma once

#include <set>
#include <vector>

#include <opencv2/core.hpp>

#include "ofFrameMailbox.h"
#include "ofVideoBackend.h"

class ofSyntheticCamera : public ofVideoBackend {
public:
    // The size that setFrame(rgb) without a size assumes.
    ofSyntheticCamera(int width = 320, int height = 240);

    // Packed RGB, w x h x 3 bytes; delivered at the next poll unless a newer frame replaces it.
    void setFrame(const unsigned char* rgb, int w, int h);
    void setFrame(const std::vector<unsigned char>& rgb) { setFrame(rgb.data(), width_, height_); }

    // The devices listDevices() reports; an empty list is "no capture device found".
    void setDevices(std::vector<ofVideoDevice> devices) { devices_ = std::move(devices); }
    // Makes opening every device fail, or only the device with this id.
    void setOpenFails(bool fails) { openFails_ = fails; }
    void setDeviceOpenFails(int deviceId) { failingIds_.insert(deviceId); }
    void setControls(std::vector<ofVideoControl> controls) { controls_ = std::move(controls); }
    void setPauseFails(bool fails) { pauseFails_ = fails; }
    // Every set of this control fails, as an inactive control's does; its value stays as it is.
    void setControlRefusesSets(int id) { refusingIds_.insert(id); }
    // The camera goes away: no further frame, isLost() true, nothing can be paused or set; a pause
    // already in force still ends with resume().
    void unplug() { unplugged_ = true; }
    // The camera comes back: isLost() false, found again once, frames and controls as before.
    void plugBackIn() {
        foundAgain_ = unplugged_;
        unplugged_ = false;
    }

    // The value of a control as the camera now holds it; INT_MIN for an unknown id.
    int getControl(int id) const;
    bool isOpen() const { return open_; }
    bool isPaused() const { return paused_; }
    // The device and size of the last successful open.
    const ofVideoDevice& openedDevice() const { return opened_; }
    int openWidth() const { return openWidth_; }
    int openHeight() const { return openHeight_; }

    std::vector<ofVideoDevice> listDevices() override;
    bool open(const ofVideoDevice& device, int w, int h) override;
    bool poll(unsigned char* rgb, int w, int h) override;
    void close() override;
    std::vector<ofVideoControl> listControls() override;
    bool setControl(int id, int value) override;
    bool pause() override;
    bool resume() override;
    bool isLost() const override { return open_ && unplugged_; }
    bool takeFoundAgain(ofVideoDevice& device) override;

private:
    int width_;
    int height_;
    std::vector<ofVideoDevice> devices_;
    std::set<int> failingIds_;
    std::set<int> refusingIds_;
    std::vector<ofVideoControl> controls_;
    ofFrameMailbox mailbox_;
    cv::Mat incoming_;
    cv::Mat delivered_;
    cv::Mat scratch_;
    ofVideoDevice opened_;
    int openWidth_ = 0;
    int openHeight_ = 0;
    bool open_ = false;
    bool openFails_ = false;
    bool pauseFails_ = false;
    bool paused_ = false;
    bool unplugged_ = false;
    bool foundAgain_ = false;
};
