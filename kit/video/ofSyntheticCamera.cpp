/*
 * Simulates a backend entirely in memory: setFrame copies a frame into incoming_ and the mailbox,
 * and poll takes it into delivered_ and converts it from RGB to the requested size. The flags set
 * by the test hooks are checked in each backend call, so a test sets them first and then drives
 * the grabber. close() resets open_, paused_ and foundAgain_.
 */
#include "ofSyntheticCamera.h"

#include <climits>

#include "ofVideoFrame.h"

ofSyntheticCamera::ofSyntheticCamera(int width, int height) : width_(width), height_(height) {
    ofVideoDevice d;
    d.id = 0;
    d.deviceName = "synthetic camera";
    d.inputName = "frames";
    d.path = "synthetic";
    devices_.push_back(d);
}

void ofSyntheticCamera::setFrame(const unsigned char* rgb, int w, int h) {
    // The caller keeps its buffer, so the frame is copied in, as a device's driver would fill one.
    cv::Mat(h, w, CV_8UC3, const_cast<unsigned char*>(rgb)).copyTo(incoming_);
    // After the put, incoming_ holds the mailbox's older buffer, which the next copyTo reuses when
    // the size matches.
    mailbox_.put(incoming_);
}

std::vector<ofVideoDevice> ofSyntheticCamera::listDevices() { return devices_; }

bool ofSyntheticCamera::open(const ofVideoDevice& device, int w, int h) {
    // A failed open also ends an open that was in force, while opened_ and the size keep the
    // previous success.
    open_ = !openFails_ && !unplugged_ && failingIds_.count(device.id) == 0;
    if (open_) {
        opened_ = device;
        openWidth_ = w;
        openHeight_ = h;
        paused_ = false;
    }
    return open_;
}

bool ofSyntheticCamera::poll(unsigned char* rgb, int w, int h) {
    if (!open_ || paused_ || unplugged_) return false;
    // A frame set before open or while paused stays in the mailbox and is delivered at the first
    // poll allowed.
    if (!mailbox_.take(delivered_)) return false;
    return ofConvertFrameToRgb(delivered_, ofFrameOrder::RGB, rgb, w, h, scratch_);
}

void ofSyntheticCamera::close() {
    open_ = false;
    paused_ = false;
    foundAgain_ = false;
}

bool ofSyntheticCamera::takeFoundAgain(ofVideoDevice& device) {
    // Reports the opened device once; further calls return false until another unplug and plug
    // back in.
    if (!open_ || !foundAgain_) return false;
    foundAgain_ = false;
    device = opened_;
    return true;
}

std::vector<ofVideoControl> ofSyntheticCamera::listControls() {
    if (!open_ || unplugged_) return {};
    return controls_;
}

bool ofSyntheticCamera::setControl(int id, int value) {
    // A refusing id fails before the range check, so even an in-range value leaves the control
    // unchanged.
    if (!open_ || unplugged_ || refusingIds_.count(id)) return false;
    for (ofVideoControl& c : controls_) {
        if (c.id != id) continue;
        // A device refuses values outside the range it reports.
        if (value < c.minimum || value > c.maximum) return false;
        c.value = value;
        return true;
    }
    return false;
}

// Ignores open and unplugged, so a test can read values at any time.
int ofSyntheticCamera::getControl(int id) const {
    for (const ofVideoControl& c : controls_) {
        if (c.id == id) return c.value;
    }
    return INT_MIN;
}

bool ofSyntheticCamera::pause() {
    if (!open_ || unplugged_ || pauseFails_) return false;
    paused_ = true;
    return true;
}

bool ofSyntheticCamera::resume() {
    // Unplugged meanwhile, it delivers again once plugged back in.
    if (!open_) return false;
    paused_ = false;
    return true;
}
