// The OpenCV addon: images over cv::Mat and the blob record.
#pragma once

#include "ofxCvBlob.h"
#include "ofxCvColorImage.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxCvImage.h"
