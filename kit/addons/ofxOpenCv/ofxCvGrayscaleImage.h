// An 8-bit, one-channel image.
#pragma once

#include "ofxCvImage.h"

class ofxCvColorImage;

class ofxCvGrayscaleImage : public ofxCvImage {
public:
    ofxCvGrayscaleImage() : ofxCvImage(1) {}

    void setFromPixels(const unsigned char* pixels, int w, int h);
    // Grey from RGB (luminance), or a plain copy, when the two ROIs agree in size.
    ofxCvGrayscaleImage& operator=(const ofxCvColorImage& mom);
    ofxCvGrayscaleImage& operator=(const ofxCvGrayscaleImage& mom);
};
