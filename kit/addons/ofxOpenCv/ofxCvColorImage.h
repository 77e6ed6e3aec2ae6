// An 8-bit, three-channel image in R, G, B order (or H, S, V after convertRgbToHsv).
#pragma once

#include "ofxCvImage.h"

class ofxCvGrayscaleImage;

class ofxCvColorImage : public ofxCvImage {
public:
    ofxCvColorImage() : ofxCvImage(3) {}

    // Copies w x h x 3 bytes when w and h equal the image's size; the pointer is not tested.
    void setFromPixels(const unsigned char* pixels, int w, int h);
    ofxCvColorImage& operator=(const ofxCvColorImage& mom);
    // In place: hue 0 to 180, saturation and value 0 to 255.
    void convertRgbToHsv();
    // The same from rgb's pixels into this image, when the two ROIs agree in size: the bytes of a copy
    // followed by convertRgbToHsv(), without the copy.
    void convertRgbToHsv(const ofxCvColorImage& rgb);
    // Channel 0, 1 and 2 into the three grey images, when all four ROIs agree in size.
    void convertToGrayscalePlanarImages(ofxCvGrayscaleImage& red, ofxCvGrayscaleImage& green,
                                        ofxCvGrayscaleImage& blue);
};
