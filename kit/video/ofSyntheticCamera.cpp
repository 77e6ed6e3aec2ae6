#include "ofSyntheticCamera.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

ofSyntheticCamera::ofSyntheticCamera(int width, int height) : width_(width), height_(height) {}

void ofSyntheticCamera::setFrame(const unsigned char* rgb, int w, int h) {
    width_ = w;
    height_ = h;
    frame_.assign(rgb, rgb + static_cast<size_t>(w) * h * 3);
    pending_ = true;
}

std::vector<ofVideoDevice> ofSyntheticCamera::listDevices() {
    ofVideoDevice d;
    d.id = 0;
    d.deviceName = "synthetic camera";
    d.inputName = "frames";
    d.path = "synthetic";
    return {d};
}

bool ofSyntheticCamera::open(const ofVideoDevice&, int, int) {
    open_ = !openFails_;
    return open_;
}

bool ofSyntheticCamera::poll(unsigned char* rgb, int w, int h) {
    if (!open_ || !pending_) return false;
    pending_ = false;
    if (w == width_ && h == height_) {
        std::memcpy(rgb, frame_.data(), frame_.size());
    } else {
        cv::Mat in(height_, width_, CV_8UC3, frame_.data());
        cv::Mat out(h, w, CV_8UC3, rgb);
        cv::resize(in, out, out.size());
    }
    return true;
}

void ofSyntheticCamera::close() { open_ = false; }
