#include "ofVideoGrabber.h"

#include "ofLog.h"

ofVideoGrabber::ofVideoGrabber() = default;

ofVideoGrabber::~ofVideoGrabber() { close(); }

void ofVideoGrabber::setBackend(std::unique_ptr<ofVideoBackend> backend) {
    close();
    backend_ = std::move(backend);
}

bool ofVideoGrabber::initGrabber(int w, int h, bool useTexture) {
    (void)useTexture;
    close();
    width_ = w;
    height_ = h;
    if (!backend_) {
        ofLogError() << "ofVideoGrabber: no capture device found";
        return false;
    }
    std::vector<ofVideoDevice> devices = backend_->listDevices();
    for (const ofVideoDevice& d : devices) ofLogNotice() << "device " << d.id << ": " << d.deviceName;
    for (const ofVideoDevice& d : devices) {
        if (backend_->open(d, w, h)) {
            open_ = true;
            pixels_.assign(static_cast<size_t>(w) * h * 3, 0);
            return true;
        }
    }
    ofLogError() << "ofVideoGrabber: no capture device could be opened at " << w << " x " << h;
    return false;
}

void ofVideoGrabber::update() {
    frameNew_ = false;
    if (!open_) return;
    frameNew_ = backend_->poll(pixels_.data(), width_, height_);
}

unsigned char* ofVideoGrabber::getPixels() { return open_ ? pixels_.data() : nullptr; }

bool ofVideoGrabber::isFrameNew() const { return frameNew_; }

void ofVideoGrabber::videoSettings() { ofLogError() << "ofVideoGrabber: no camera settings dialog"; }

void ofVideoGrabber::close() {
    if (open_ && backend_) backend_->close();
    open_ = false;
    frameNew_ = false;
}

float ofVideoGrabber::getWidth() const { return static_cast<float>(width_); }
float ofVideoGrabber::getHeight() const { return static_cast<float>(height_); }
