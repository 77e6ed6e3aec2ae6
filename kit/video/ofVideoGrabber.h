// The camera grabber: opens a capture device at a size and hands out its frames as packed RGB.
//
// initGrabber(w, h) lists the capture devices on the console, opens the first that works and from
// then on getPixels() yields exactly w x h x 3 bytes, rows top to bottom, whatever the device sends
// (converted from BGR, resized when the device keeps another size). update() polls without blocking
// and copies only the newest frame that arrived since the last poll. With no camera, getPixels() is null.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ofVideoBackend.h"

class ofVideoGrabber {
public:
    ofVideoGrabber();
    ~ofVideoGrabber();
    ofVideoGrabber(const ofVideoGrabber&) = delete;
    ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

    // Use this source instead of the system's cameras; call before initGrabber (tests hand frames in so).
    void setBackend(std::unique_ptr<ofVideoBackend> backend);

    bool initGrabber(int w, int h, bool useTexture = true);
    void update();
    unsigned char* getPixels();
    bool isFrameNew() const;
    void videoSettings();
    void close();

    float getWidth() const;
    float getHeight() const;

private:
    std::unique_ptr<ofVideoBackend> backend_;
    std::vector<unsigned char> pixels_;
    int width_ = 0;
    int height_ = 0;
    bool open_ = false;
    bool frameNew_ = false;
};
