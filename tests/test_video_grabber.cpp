// The camera grabber over the synthetic camera: buffer size and byte order, resizing, the newest
// frame, no camera, an unplugged camera found again, closing every camera at exit; and the pieces of
// the V4L2 source that need no device.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include <opencv2/core.hpp>

#include "logCapture.h"
#include "ofFrameMailbox.h"
#include "ofSyntheticCamera.h"
#include "ofV4L2Camera.h"
#include "ofVideoFrame.h"
#include "ofVideoGrabber.h"
#include "tempConfigHome.h"

namespace {
// Every grabber here is opened at 320 x 240; frames of any other size are resized to this size.
constexpr int W = 320;
constexpr int H = 240;

// Packed RGB where every pixel differs from its neighbours and the three channels differ.
std::vector<unsigned char> patternFrame(int w, int h, int seed = 0) {
    // The size is computed in size_t so that w * h * 3 cannot overflow int for large frames.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // Each channel wraps modulo 256 through the cast: with seed 0, the pixel (300, 10)
            // gets (44, 10, 38), since 300 ^ 10 is 294. A seed moves the three channels by 1, 7
            // and 3 times its value, so frames with different seeds differ.
            p[0] = static_cast<unsigned char>(x + seed);
            p[1] = static_cast<unsigned char>(y + 7 * seed);
            p[2] = static_cast<unsigned char>((x ^ y) + 3 * seed);
        }
    }
    return rgb;
}

// A single colour survives resizing from any size unchanged, whatever the interpolation, which the
// resize cases depend on.
std::vector<unsigned char> uniformFrame(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return rgb;
}

bool bufferEquals(const unsigned char* pixels, const std::vector<unsigned char>& expected) {
    // Only expected.size() bytes are compared; a null buffer counts as unequal, so a missing
    // buffer fails the check instead of reaching memcmp.
    return pixels != nullptr && std::memcmp(pixels, expected.data(), expected.size()) == 0;
}

// Members are built in declaration order and destroyed in reverse, so the grabber is destroyed
// while the log capture and the temporary config folder still exist.
class VideoGrabberTest : public ::testing::Test {
protected:
    // Opens the grabber on a synthetic camera and keeps a pointer to feed it.
    ofSyntheticCamera* open(std::unique_ptr<ofSyntheticCamera> cam = std::make_unique<ofSyntheticCamera>(W, H)) {
        // The pointer is taken before the move hands the camera to the grabber, so the test can
        // still feed the camera and inspect it.
        ofSyntheticCamera* raw = cam.get();
        grabber.setBackend(std::move(cam));
        // opened records the result of initGrabber, so each test can assert it first.
        opened = grabber.initGrabber(W, H, true);
        return raw;
    }

    TempConfigHome config;
    LogCapture log;
    ofVideoGrabber grabber;
    bool opened = false;
};
}  // namespace

TEST_F(VideoGrabberTest, VideoGrabber_DeliversTheFrameAsPackedRgbOfTheOpenedSize) {
    ofSyntheticCamera* cam = open();
    ASSERT_TRUE(opened);
    EXPECT_EQ(cam->openWidth(), W);
    EXPECT_EQ(cam->openHeight(), H);
    // Before the first frame the buffer exists, all zero.
    ASSERT_NE(grabber.getPixels(), nullptr);
    EXPECT_TRUE(bufferEquals(grabber.getPixels(), std::vector<unsigned char>(W * H * 3, 0)));

    std::vector<unsigned char> frame = patternFrame(W, H);
    cam->setFrame(frame);
    // The frame set on the camera only reaches the buffer through update, which also marks it as
    // new.
    grabber.update();
    EXPECT_TRUE(grabber.isFrameNew());
    EXPECT_TRUE(bufferEquals(grabber.getPixels(), frame));
    // Every call hands out the same buffer.
    EXPECT_EQ(grabber.getPixels(), grabber.getPixels());
}

TEST_F(VideoGrabberTest, VideoGrabber_ResizesAFrameOfAnotherSize) {
    ofSyntheticCamera* cam = open();
    ASSERT_TRUE(opened);
    struct Case {
        int w, h;
    };
    // The cases cover a larger frame, a smaller one, one wider but shorter than 320 x 240, and a
    // single pixel, which is enlarged to the whole buffer.
    for (Case c : {Case{640, 480}, Case{160, 120}, Case{321, 239}, Case{1, 1}}) {
        cam->setFrame(uniformFrame(c.w, c.h, 10, 200, 30).data(), c.w, c.h);
        grabber.update();
        EXPECT_TRUE(bufferEquals(grabber.getPixels(), uniformFrame(W, H, 10, 200, 30))) << c.w << " x " << c.h;
    }

    // Halving averages each 2 x 2 block: a red left half and a blue right half stay split at x 160.
    std::vector<unsigned char> split = uniformFrame(640, 480, 255, 0, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 320; x < 640; ++x) {
            unsigned char* px = &split[(static_cast<size_t>(y) * 640 + x) * 3];
            px[0] = 0;
            px[2] = 255;
        }
    }
    cam->setFrame(split.data(), 640, 480);
    grabber.update();
    const unsigned char* p = grabber.getPixels();
    // Output column 159 averages source columns 318 and 319, both red, and column 160 averages 320
    // and 321, both blue; because 320 is even, no 2 x 2 block straddles the split.
    for (int y : {0, 120, 239}) {
        for (int x : {0, 159, 160, 319}) {
            const unsigned char* px = p + (static_cast<size_t>(y) * W + x) * 3;
            const bool left = x < 160;
            EXPECT_EQ(px[0], left ? 255 : 0) << x << "," << y;
            EXPECT_EQ(px[1], 0) << x << "," << y;
            EXPECT_EQ(px[2], left ? 0 : 255) << x << "," << y;
        }
    }
}

TEST_F(VideoGrabberTest, VideoGrabber_HandsOverTheNewestFrameAndKeepsItUntilTheNext) {
    ofSyntheticCamera* cam = open();
    ASSERT_TRUE(opened);
    std::vector<unsigned char> older = patternFrame(W, H, 1);
    std::vector<unsigned char> newest = patternFrame(W, H, 2);
    // Two frames are queued before one update: only the later one may reach the buffer.
    cam->setFrame(older);
    cam->setFrame(newest);
    grabber.update();
    EXPECT_TRUE(bufferEquals(grabber.getPixels(), newest));

    // No frame since: nothing new, and the older queued frame does not come back.
    grabber.update();
    EXPECT_FALSE(grabber.isFrameNew());
    EXPECT_TRUE(bufferEquals(grabber.getPixels(), newest));
}

TEST_F(VideoGrabberTest, VideoGrabber_WithoutCameraHasNoBufferAndSaysWhy) {
    struct Case {
        const char* what;
        bool noDevice;
        const char* logged;
    };
    // Open fails in both cases; only the device list tells them apart, and each case must log
    // exactly one error with its own message.
    for (Case c : {Case{"no device", true, "no capture device found"},
                   Case{"device fails", false, "no capture device could be opened at 320 x 240"}}) {
        log.clear();
        auto cam = std::make_unique<ofSyntheticCamera>(W, H);
        if (c.noDevice) cam->setDevices({});
        cam->setOpenFails(true);
        ofSyntheticCamera* raw = cam.get();
        ofVideoGrabber g;
        g.setBackend(std::move(cam));
        EXPECT_FALSE(g.initGrabber(W, H, true)) << c.what;
        EXPECT_EQ(log.count(OF_LOG_ERROR), 1) << c.what;
        EXPECT_EQ(log.count(OF_LOG_ERROR, c.logged), 1) << c.what;
        // A frame waiting on the camera must not reach a grabber that failed to open: the buffer
        // stays null and no frame counts as new.
        raw->setFrame(patternFrame(W, H));
        for (int i = 0; i < 3; ++i) {
            g.update();
            EXPECT_EQ(g.getPixels(), nullptr) << c.what;
            EXPECT_FALSE(g.isFrameNew()) << c.what;
        }
    }
}

TEST_F(VideoGrabberTest, VideoGrabber_ListsTheDevicesAndOpensTheFirstThatWorks) {
    auto cam = std::make_unique<ofSyntheticCamera>(W, H);
    cam->setDevices({{0, "broken cam", "in0", "synthetic0"}, {1, "good cam", "in1", "synthetic1"},
                     {2, "spare cam", "in2", "synthetic2"}});
    // Device 0 fails to open, so the grabber goes on to device 1; the settings key is built from
    // that device's name and input.
    cam->setDeviceOpenFails(0);
    ofSyntheticCamera* raw = open(std::move(cam));
    ASSERT_TRUE(opened);
    EXPECT_EQ(raw->openedDevice().deviceName, "good cam");
    EXPECT_EQ(grabber.getSettingsKey(), "ofVideoSettings-good cam-in1");
    for (const char* name : {"broken cam", "good cam", "spare cam"}) {
        // Every listed device is logged at notice level, including the spare one after the opened
        // one, and the failed first device logs no error because a later device opened.
        EXPECT_GE(log.count(OF_LOG_NOTICE, name), 1) << name;
    }
    EXPECT_EQ(log.count(OF_LOG_ERROR), 0);
}

TEST_F(VideoGrabberTest, VideoGrabber_UnpluggedCameraLogsOnceKeepsTheLastFrameAndResumesWhenBack) {
    ofSyntheticCamera* cam = open();
    ASSERT_TRUE(opened);
    std::vector<unsigned char> last = patternFrame(W, H, 5);
    cam->setFrame(last);
    grabber.update();
    cam->unplug();
    cam->setFrame(patternFrame(W, H, 6));
    // Five updates while unplugged still give exactly one error line, and the frame set after the
    // unplug (seed 6) never reaches the buffer.
    for (int i = 0; i < 5; ++i) grabber.update();
    EXPECT_EQ(log.count(OF_LOG_ERROR), 1);
    EXPECT_EQ(log.count(OF_LOG_ERROR, "stopped delivering frames"), 1);
    EXPECT_FALSE(grabber.isFrameNew());
    EXPECT_TRUE(bufferEquals(grabber.getPixels(), last));

    // Plugged back in: one line says so, and its frames reach the buffer again.
    log.clear();
    cam->plugBackIn();
    std::vector<unsigned char> next = patternFrame(W, H, 7);
    cam->setFrame(next);
    for (int i = 0; i < 3; ++i) grabber.update();
    EXPECT_EQ(log.count(OF_LOG_NOTICE, "delivers frames again"), 1);
    EXPECT_EQ(log.count(OF_LOG_ERROR), 0);
    EXPECT_TRUE(bufferEquals(grabber.getPixels(), next));
    // The key is the synthetic camera's own name and input, unchanged by the loss and the replug.
    EXPECT_EQ(grabber.getSettingsKey(), "ofVideoSettings-synthetic camera-frames");

    // Lost a second time: reported again, once.
    cam->unplug();
    for (int i = 0; i < 3; ++i) grabber.update();
    // The log was cleared before the replug, so the single line counted here is the second loss's
    // own report.
    EXPECT_EQ(log.count(OF_LOG_ERROR, "stopped delivering frames"), 1);
}

TEST(VideoGrabber_CloseAll, ClosesTheCameraOfEveryGrabberAndLeavesThemUsable) {
    LogCapture log;
    ofVideoGrabber first, second, unopened;
    auto a = std::make_unique<ofSyntheticCamera>(W, H);
    auto b = std::make_unique<ofSyntheticCamera>(W, H);
    ofSyntheticCamera *camA = a.get(), *camB = b.get();
    first.setBackend(std::move(a));
    second.setBackend(std::move(b));
    ASSERT_TRUE(first.initGrabber(W, H));
    ASSERT_TRUE(second.initGrabber(W, H));
    // Closing every grabber closes both cameras, drops the pixel buffers and empties the settings
    // keys, and it runs with an unopened grabber alive beside them.
    ofCloseAllVideoGrabbers();
    EXPECT_FALSE(camA->isOpen());
    EXPECT_FALSE(camB->isOpen());
    EXPECT_EQ(first.getPixels(), nullptr);
    EXPECT_EQ(second.getSettingsKey(), "");
    // A grabber destroyed before does not linger in the kit's list.
    {
        ofVideoGrabber gone;
        gone.setBackend(std::make_unique<ofSyntheticCamera>(W, H));
        ASSERT_TRUE(gone.initGrabber(W, H));
    }
    // This second close must not reach the grabber destroyed in the block above.
    ofCloseAllVideoGrabbers();
    // A closed grabber can open its camera again.
    EXPECT_TRUE(first.initGrabber(W, H));
    EXPECT_TRUE(camA->isOpen());
}

TEST(VideoFrame_Convert, ChannelOrdersBecomeRgb) {
    // One pixel (r, g, b) = (10, 20, 30) in each layout a device can deliver.
    struct Case {
        const char* what;
        cv::Mat frame;
        ofFrameOrder order;
        unsigned char expected[3];
    };
    // cv::Scalar fills channels in stored order, so (30, 20, 10) in BGR order is red 10, green 20
    // and blue 30; a fourth channel is dropped and grey is copied into all three channels.
    const Case cases[] = {
        {"BGR", cv::Mat(1, 1, CV_8UC3, cv::Scalar(30, 20, 10)), ofFrameOrder::BGR, {10, 20, 30}},
        {"RGB", cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 20, 30)), ofFrameOrder::RGB, {10, 20, 30}},
        {"BGRA", cv::Mat(1, 1, CV_8UC4, cv::Scalar(30, 20, 10, 99)), ofFrameOrder::BGR, {10, 20, 30}},
        {"RGBA", cv::Mat(1, 1, CV_8UC4, cv::Scalar(10, 20, 30, 99)), ofFrameOrder::RGB, {10, 20, 30}},
        {"grey", cv::Mat(1, 1, CV_8UC1, cv::Scalar(77)), ofFrameOrder::BGR, {77, 77, 77}},
    };
    // One scratch Mat is shared across the cases, so a conversion must not depend on what an
    // earlier case left in it.
    cv::Mat scratch;
    for (const Case& c : cases) {
        unsigned char rgb[3] = {0, 0, 0};
        ASSERT_TRUE(ofConvertFrameToRgb(c.frame, c.order, rgb, 1, 1, scratch)) << c.what;
        EXPECT_EQ(rgb[0], c.expected[0]) << c.what;
        EXPECT_EQ(rgb[1], c.expected[1]) << c.what;
        EXPECT_EQ(rgb[2], c.expected[2]) << c.what;
    }
}

TEST(VideoFrame_Convert, RefusesWhatItCannotConvertAndLeavesTheBufferAlone) {
    struct Case {
        const char* what;
        cv::Mat frame;
    };
    const Case cases[] = {
        {"empty", cv::Mat()},
        {"two channels", cv::Mat(2, 2, CV_8UC2, cv::Scalar(1, 2))},
        {"16 bits", cv::Mat(2, 2, CV_16UC3, cv::Scalar(1, 2, 3))},
    };
    cv::Mat scratch;
    for (const Case& c : cases) {
        // The buffer is pre-filled with 0xAB, so any byte written by a refused conversion would
        // show.
        std::vector<unsigned char> rgb(2 * 2 * 3, 0xAB);
        EXPECT_FALSE(ofConvertFrameToRgb(c.frame, ofFrameOrder::BGR, rgb.data(), 2, 2, scratch)) << c.what;
        EXPECT_EQ(rgb, std::vector<unsigned char>(2 * 2 * 3, 0xAB)) << c.what;
    }
}

TEST(VideoFrame_Convert, ResizingReusesItsScratchFrame) {
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    std::vector<unsigned char> rgb(W * H * 3);
    cv::Mat scratch;
    // A 640 x 480 frame for a 320 x 240 buffer needs a resize, which goes through the scratch Mat;
    // the second call, at the same sizes, must reuse that Mat's memory.
    ASSERT_TRUE(ofConvertFrameToRgb(frame, ofFrameOrder::BGR, rgb.data(), W, H, scratch));
    const unsigned char* first = scratch.data;
    ASSERT_TRUE(ofConvertFrameToRgb(frame, ofFrameOrder::BGR, rgb.data(), W, H, scratch));
    EXPECT_EQ(scratch.data, first);
    // The colour is BGR (1, 2, 3), so red is 3 and blue is 1 after conversion.
    EXPECT_EQ(rgb[0], 3);
    EXPECT_EQ(rgb[2], 1);
}

// The writer puts 2000 frames, each filled with its own index. The reader may skip frames, but
// each index it takes must be larger than the one before, and the last it takes must be 2000.
TEST(FrameMailbox_Threads, ReaderTakesOnlyNewerFramesAndEndsOnTheLast) {
    constexpr int frames = 2000;
    ofFrameMailbox mailbox;
    std::atomic<bool> finished{false};
    std::set<const unsigned char*> buffers;
    std::thread writer([&] {
        cv::Mat frame;
        for (int i = 1; i <= frames; ++i) {
            frame.create(4, 4, CV_32SC1);
            frame.setTo(cv::Scalar(i));
            mailbox.put(frame);
        }
        finished = true;
    });
    cv::Mat taken;
    int last = 0;
    bool ordered = true;
    for (;;) {
        // Once the writer is seen finished, one more take empties the slot and the loop ends.
        const bool done = finished;
        if (mailbox.take(taken)) {
            const int n = taken.at<int>(0, 0);
            ordered = ordered && n > last;
            last = n;
            // Distinct buffer addresses are collected to count how many buffers the mailbox used.
            buffers.insert(taken.data);
        } else if (done) {
            break;
        }
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, frames);
    // Buffers go round between writer, slot and reader instead of being made per frame.
    EXPECT_LE(buffers.size(), 3u);
}

TEST(V4L2Camera_Names, OnlyVideoNodesCount) {
    struct Case {
        const char* name;
        int index;
    };
    for (Case c : {Case{"video0", 0}, Case{"video12", 12}, Case{"video", -1}, Case{"video1a", -1},
                   Case{"vbi0", -1}, Case{"xvideo0", -1}, Case{"video-1", -1}, Case{"video123456", -1}}) {
        // Only "video" followed by a number gives that number; a bare prefix, trailing letters,
        // another prefix, a sign or the six-digit number gives -1.
        EXPECT_EQ(ofV4L2Camera::videoNodeIndex(c.name), c.index) << c.name;
    }
}

TEST(V4L2Camera_Controls, OnlyWritableValueControlsAreAdjustable) {
    struct Case {
        unsigned type, flags;
        bool adjustable;
    };
    const Case cases[] = {
        {V4L2_CTRL_TYPE_INTEGER, 0, true},
        {V4L2_CTRL_TYPE_BOOLEAN, 0, true},
        {V4L2_CTRL_TYPE_MENU, 0, true},
        {V4L2_CTRL_TYPE_INTEGER_MENU, 0, true},
        {V4L2_CTRL_TYPE_INTEGER, V4L2_CTRL_FLAG_INACTIVE, true},
        {V4L2_CTRL_TYPE_INTEGER, V4L2_CTRL_FLAG_DISABLED, false},
        {V4L2_CTRL_TYPE_INTEGER, V4L2_CTRL_FLAG_READ_ONLY, false},
        {V4L2_CTRL_TYPE_BUTTON, 0, false},
        {V4L2_CTRL_TYPE_CTRL_CLASS, 0, false},
        {V4L2_CTRL_TYPE_INTEGER64, 0, false},
        {V4L2_CTRL_TYPE_STRING, 0, false},
    };
    for (const Case& c : cases) {
        // Integer, boolean, menu and integer-menu controls can be adjusted even when inactive;
        // disabled or read-only ones, buttons, class headers, 64-bit integers and strings cannot.
        EXPECT_EQ(ofV4L2Camera::isAdjustable(c.type, c.flags), c.adjustable) << c.type << " " << c.flags;
    }
}

TEST(V4L2Camera_FindAgain, TheSameCardAndInputAtItsOldPathOrAnother) {
    const ofVideoDevice lost{0, "USB Camera", "Camera 1", "/dev/video0"};
    struct Case {
        const char* what;
        std::vector<ofVideoDevice> devices;
        const char* found;  // path, or null for none
    };
    const Case cases[] = {
        {"back at its path", {{0, "USB Camera", "Camera 1", "/dev/video0"}}, "/dev/video0"},
        {"at another path", {{1, "Other", "Camera 1", "/dev/video0"}, {2, "USB Camera", "Camera 1", "/dev/video2"}},
         "/dev/video2"},
        {"two of its kind", {{1, "USB Camera", "Camera 1", "/dev/video1"}, {0, "USB Camera", "Camera 1", "/dev/video0"},
                             {2, "USB Camera", "Camera 1", "/dev/video2"}},
         "/dev/video0"},
        {"another camera at its path", {{0, "Webcam", "Camera 1", "/dev/video0"}}, nullptr},
        {"another input of the card", {{2, "USB Camera", "Camera 2", "/dev/video2"}}, nullptr},
        {"nothing listed", {}, nullptr},
    };
    for (const Case& c : cases) {
        // A match needs the same card name and input, at any path. Among several matches the one
        // at the lost path wins, even when it is not listed first; another card at the old path,
        // or another input of the same card, gives null.
        const ofVideoDevice* found = ofV4L2Camera::findAgain(c.devices, lost);
        if (c.found) {
            ASSERT_NE(found, nullptr) << c.what;
            EXPECT_EQ(found->path, c.found) << c.what;
        } else {
            EXPECT_EQ(found, nullptr) << c.what;
        }
    }
}

TEST(V4L2Camera_NoDevice, EveryCallFailsQuietlyWithoutADevice) {
    ofV4L2Camera cam;
    ofVideoDevice missing{99, "none", "none", "/dev/video-missing"};
    // The path does not exist, so open fails; every later call returns false or empty without
    // writing into the buffer, which stays all 1, and close has nothing to release.
    EXPECT_FALSE(cam.open(missing, W, H));
    std::vector<unsigned char> rgb(W * H * 3, 1);
    EXPECT_FALSE(cam.poll(rgb.data(), W, H));
    EXPECT_TRUE(cam.listControls().empty());
    EXPECT_FALSE(cam.setControl(1, 1));
    EXPECT_FALSE(cam.pause());
    EXPECT_FALSE(cam.isLost());
    ofVideoDevice found;
    EXPECT_FALSE(cam.takeFoundAgain(found));
    cam.close();
    EXPECT_EQ(rgb, std::vector<unsigned char>(W * H * 3, 1));
}
