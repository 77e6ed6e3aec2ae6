// A camera that shows whatever frame it is handed: the source the tests use in place of a device.
// setFrame() stores an RGB frame of any size; the next poll delivers it at the grabber's size.
#pragma once

#include <vector>

#include "ofVideoBackend.h"

class ofSyntheticCamera : public ofVideoBackend {
public:
    ofSyntheticCamera(int width = 320, int height = 240);

    // Packed RGB, w x h x 3 bytes; delivered once, at the next poll.
    void setFrame(const unsigned char* rgb, int w, int h);
    void setFrame(const std::vector<unsigned char>& rgb) { setFrame(rgb.data(), width_, height_); }
    void setOpenFails(bool fails) { openFails_ = fails; }

    std::vector<ofVideoDevice> listDevices() override;
    bool open(const ofVideoDevice& device, int w, int h) override;
    bool poll(unsigned char* rgb, int w, int h) override;
    void close() override;

    bool isOpen() const { return open_; }

private:
    int width_;
    int height_;
    std::vector<unsigned char> frame_;
    bool pending_ = false;
    bool open_ = false;
    bool openFails_ = false;
};
