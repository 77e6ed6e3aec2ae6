// A tracker fed by the synthetic camera, set up as the application sets it up (defaults unless changed).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "colorTracking.h"
#include "ofSyntheticCamera.h"

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Hands a 320 x 240 RGB frame to the camera and runs one update.
    void feed(const std::vector<unsigned char>& rgb);
    // A frame filled with one colour.
    static std::vector<unsigned char> solidFrame(unsigned char r, unsigned char g, unsigned char b);
    // A frame whose pixels differ across the image: red ramps with x, green with y, blue fixed at 40.
    static std::vector<unsigned char> gradientFrame();

    colorTracking tracker;
    ofSyntheticCamera* camera = nullptr;
};
