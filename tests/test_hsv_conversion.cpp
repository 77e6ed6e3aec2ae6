// The colour image's HSV conversion from another image: the bytes of a copy converted in place, on
// the whole image and on equal-sized regions; a size mismatch is logged and changes nothing.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "logCapture.h"
#include "ofxOpenCv.h"

namespace {
void fillNoise(ofxCvColorImage& image, unsigned seed) {
    cv::RNG rng(seed);
    rng.fill(image.getCvImage(), cv::RNG::UNIFORM, 0, 256);
}
}  // namespace

TEST(ColorImage_HsvFrom, SameBytesAsCopyThenConvert) {
    struct Case {
        cv::Rect from, into;  // ROIs; empty for the whole image
    };
    const Case cases[] = {{{}, {}}, {{10, 20, 100, 50}, {200, 150, 100, 50}}};
    for (const Case& c : cases) {
        ofxCvColorImage rgb, direct, copied;
        rgb.allocate(320, 240);
        direct.allocate(320, 240);
        copied.allocate(320, 240);
        fillNoise(rgb, 1);
        fillNoise(direct, 2);
        fillNoise(copied, 2);
        if (!c.from.empty()) {
            rgb.setROI(c.from.x, c.from.y, c.from.width, c.from.height);
            direct.setROI(c.into.x, c.into.y, c.into.width, c.into.height);
            copied.setROI(c.into.x, c.into.y, c.into.width, c.into.height);
        }
        copied = rgb;
        copied.convertRgbToHsv();
        direct.convertRgbToHsv(rgb);
        EXPECT_EQ(cv::norm(direct.getCvImage(), copied.getCvImage(), cv::NORM_INF), 0) << c.from;
    }
}

TEST(ColorImage_HsvFrom, SizeMismatchIsLoggedAndChangesNothing) {
    ofxCvColorImage rgb, hsv;
    rgb.allocate(320, 240);
    hsv.allocate(160, 120);
    fillNoise(rgb, 3);
    fillNoise(hsv, 4);
    cv::Mat before = hsv.getCvImage().clone();
    LogCapture log;
    hsv.convertRgbToHsv(rgb);
    EXPECT_EQ(log.count(OF_LOG_ERROR, "ROI mismatch"), 1);
    EXPECT_EQ(cv::norm(before, hsv.getCvImage(), cv::NORM_INF), 0);
}
