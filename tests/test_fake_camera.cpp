// The test camera as a program sees it: through OpenCV's V4L2 reader, through the kit's camera
// source, and call by call where the kernel's UVC driver has answers that callers look at.
// Each test re-runs this executable with the camera library preloaded and only itself selected;
// its body runs there, with a camera of its own, and switches the camera's faults itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "fakeCameraDevice.h"
#include "fakeCameraPattern.h"
#include "ofV4L2Camera.h"

namespace {
using namespace std::chrono_literals;

bool preloaded() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "fakeCamera");
}

// Polls until cond holds or a generous time has passed (sanitized builds on a busy machine are slow);
// the limit only bounds a hang.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class FakeCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!preloaded()) return;
        camera_ = std::make_unique<FakeCameraDevice>(options());
        // The library reads its settings at its first call about a camera, which comes after this.
        camera_->exportEnvironment();
    }

    virtual FakeCameraDevice::Options options() { return {}; }

    // In the test's first run: runs it again under the camera library. True there, where the caller
    // returns; false in the second run, where the body goes on.
    bool ranUnderCamera() {
        if (preloaded()) return false;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        FakeCameraDevice forPreload;
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("LD_PRELOAD", forPreload.environment().front().second.c_str(), 1);
            execl("/proc/self/exe", "test_fake_camera", filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run under the camera failed";
        return true;
    }

    FakeCameraDevice& camera() { return *camera_; }

    // The kit's source opened on the camera at 320 x 240, with a buffer for its frames.
    void openKitCamera() {
        std::vector<ofVideoDevice> devices = source.listDevices();
        ASSERT_EQ(devices.size(), 1u);
        ASSERT_TRUE(source.open(devices[0], fakeCamera::kPatternWidth, fakeCamera::kPatternHeight));
    }
    // Whether the kit's source hands over a frame within the limit; its number then in frame.
    bool kitFrame(long& frame, std::chrono::milliseconds limit = 10000ms) {
        const int w = fakeCamera::kPatternWidth, h = fakeCamera::kPatternHeight;
        if (!eventually([&] { return source.poll(rgb.data(), w, h); }, limit)) return false;
        frame = fakeCamera::decodeFrameNumber(rgb.data(), static_cast<size_t>(w) * 3);
        return true;
    }

private:
    // Made first and gone last: a camera whose faults file goes away is plugged in afresh.
    std::unique_ptr<FakeCameraDevice> camera_;

protected:
    ofV4L2Camera source;
    std::vector<uint8_t> rgb = std::vector<uint8_t>(fakeCamera::kPatternWidth * fakeCamera::kPatternHeight * 3);
};

// Within a couple of steps of the pattern's colour, as YUYV conversion rounds.
void expectPatternAt(const uint8_t* rgb, size_t rowBytes, unsigned frame, int x, int y) {
    const uint8_t* p = rgb + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
    const fakeCamera::Color want = fakeCamera::patternRgb(frame, x, y);
    EXPECT_NEAR(p[0], want.r, 3) << "at " << x << ", " << y;
    EXPECT_NEAR(p[1], want.g, 3) << "at " << x << ", " << y;
    EXPECT_NEAR(p[2], want.b, 3) << "at " << x << ", " << y;
}
}  // namespace

TEST_F(FakeCameraTest, FakeCamera_OpenCvReadsTheMovingPatternAt320x240) {
    if (ranUnderCamera()) return;
    cv::VideoCapture capture(camera().devicePath(), cv::CAP_V4L2);
    ASSERT_TRUE(capture.isOpened());
    capture.set(cv::CAP_PROP_FRAME_WIDTH, 320);
    capture.set(cv::CAP_PROP_FRAME_HEIGHT, 240);
    long last = -1;
    cv::Mat bgr, rgbFrame;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(capture.read(bgr));
        ASSERT_EQ(bgr.cols, 320);
        ASSERT_EQ(bgr.rows, 240);
        const long frame = fakeCamera::decodeFrameNumber(bgr.data, bgr.step);
        ASSERT_GT(frame, last);
        last = frame;
        cv::cvtColor(bgr, rgbFrame, cv::COLOR_BGR2RGB);
        const int bx = fakeCamera::blockX(static_cast<unsigned>(frame));
        // Cells of both rows, the grey field, and the red block where this frame puts it.
        for (auto [x, y] : {std::pair{10, 10}, {30, 10}, {10, 30}, {300, 30}, {160, 80}, {bx + 20, 140}, {bx + 1, 121}})
            expectPatternAt(rgbFrame.data, rgbFrame.step, static_cast<unsigned>(frame), x, y);
    }
}

// A camera named and placed otherwise, telling every call on stderr.
class FakeCameraNamedTest : public FakeCameraTest {
protected:
    FakeCameraDevice::Options options() override {
        FakeCameraDevice::Options o;
        o.node = 3;
        o.card = "Desk Camera";
        o.input = "Input 2";
        o.debug = true;
        return o;
    }
};

TEST_F(FakeCameraNamedTest, FakeCamera_KitListsTheNodeAndReadsItsFrames) {
    if (ranUnderCamera()) return;
    std::vector<ofVideoDevice> devices = source.listDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, 3);
    EXPECT_EQ(devices[0].path, "/dev/video3");
    EXPECT_EQ(devices[0].deviceName, "Desk Camera");
    EXPECT_EQ(devices[0].inputName, "Input 2");
    ASSERT_TRUE(source.open(devices[0], fakeCamera::kPatternWidth, fakeCamera::kPatternHeight));
    long first = -1, second = -1;
    ASSERT_TRUE(kitFrame(first));
    ASSERT_TRUE(kitFrame(second));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
}

TEST_F(FakeCameraTest, FakeCamera_ControlsAreAWebcamsAndEverySetIsLogged) {
    if (ranUnderCamera()) return;
    openKitCamera();
    struct Row {
        const char* name;
        int minimum, maximum, step, value;
    };
    // The class entries and the read-only Privacy are no controls to adjust.
    const Row expected[] = {
        {"Brightness", 0, 255, 1, 128},          {"Contrast", 0, 255, 1, 32},
        {"Saturation", 0, 255, 1, 32},           {"White Balance, Automatic", 0, 1, 1, 1},
        {"Gain", 0, 255, 1, 0},                  {"Power Line Frequency", 0, 2, 1, 2},
        {"White Balance Temperature", 2800, 6500, 10, 4600}, {"Auto Exposure", 0, 3, 1, 3},
        {"Exposure Time, Absolute", 3, 2047, 1, 250},
    };
    std::vector<ofVideoControl> controls = source.listControls();
    ASSERT_EQ(controls.size(), std::size(expected));
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].name, expected[i].name);
        EXPECT_EQ(controls[i].minimum, expected[i].minimum) << expected[i].name;
        EXPECT_EQ(controls[i].maximum, expected[i].maximum) << expected[i].name;
        EXPECT_EQ(controls[i].step, expected[i].step) << expected[i].name;
        EXPECT_EQ(controls[i].value, expected[i].value) << expected[i].name;
    }
    auto id = [&](const std::string& name) {
        for (const ofVideoControl& c : controls)
            if (c.name == name) return c.id;
        return 0;
    };

    camera().refuseControl("Gain");
    camera().refuseControlOnce("Contrast");
    EXPECT_TRUE(source.setControl(id("Brightness"), 141));
    EXPECT_FALSE(source.setControl(id("Contrast"), 40));
    EXPECT_TRUE(source.setControl(id("Contrast"), 40));
    // Manual exposure only once automatic exposure is off.
    EXPECT_FALSE(source.setControl(id("Exposure Time, Absolute"), 300));
    EXPECT_TRUE(source.setControl(id("Auto Exposure"), 1));
    EXPECT_TRUE(source.setControl(id("Exposure Time, Absolute"), 300));
    EXPECT_FALSE(source.setControl(id("Gain"), 5));
    EXPECT_EQ(camera().controlSets(),
              (std::vector<std::string>{"Brightness=141", "Contrast=40 refused", "Contrast=40",
                                        "Exposure Time, Absolute=300 refused", "Auto Exposure=1",
                                        "Exposure Time, Absolute=300", "Gain=5 refused"}));
    controls = source.listControls();
    EXPECT_EQ(controls[0].value, 141);
    EXPECT_EQ(controls[4].value, 0);
}

TEST_F(FakeCameraTest, FakeCamera_ControlCallsAnswerAsTheUvcDriver) {
    if (ranUnderCamera()) return;
    const int fd = ::open(camera().devicePath().c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    auto result = [](int r) { return r == 0 ? 0 : errno; };
    auto set = [&](uint32_t id, int value) {
        v4l2_control c{id, value};
        return result(ioctl(fd, VIDIOC_S_CTRL, &c));
    };
    auto menu = [&](uint32_t id, uint32_t index) {
        v4l2_querymenu m{};
        m.id = id;
        m.index = index;
        return result(ioctl(fd, VIDIOC_QUERYMENU, &m));
    };
    auto input = [&](int index) { return result(ioctl(fd, VIDIOC_S_INPUT, &index)); };
    struct Case {
        const char* what;
        int got, want;
    };
    const Case cases[] = {
        {"read-only control", set(V4L2_CID_PRIVACY, 1), EACCES},
        {"temperature while automatic", set(V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3000), EACCES},
        {"menu index beyond the menu", set(V4L2_CID_POWER_LINE_FREQUENCY, 3), ERANGE},
        {"menu index not offered", set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO), EINVAL},
        {"control the camera lacks", set(V4L2_CID_HUE, 0), EINVAL},
        {"menu item not offered", menu(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_SHUTTER_PRIORITY), EINVAL},
        {"menu item offered", menu(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY), 0},
        {"menu of a non-menu", menu(V4L2_CID_BRIGHTNESS, 0), EINVAL},
        {"first input", input(0), 0},
        {"second input", input(1), EINVAL},
        {"ioctl UVC lacks", result(ioctl(fd, VIDIOC_G_TUNER, nullptr)), ENOTTY},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // Integers are rounded to their step and clamped, and the value in force given back.
    EXPECT_EQ(set(V4L2_CID_AUTO_WHITE_BALANCE, 0), 0);
    v4l2_control temperature{V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3004};
    ASSERT_EQ(ioctl(fd, VIDIOC_S_CTRL, &temperature), 0);
    EXPECT_EQ(temperature.value, 3000);
    v4l2_control brightness{V4L2_CID_BRIGHTNESS, 300};
    ASSERT_EQ(ioctl(fd, VIDIOC_S_CTRL, &brightness), 0);
    EXPECT_EQ(brightness.value, 255);

    // The walk with NEXT_CTRL: every control in id order, class entries included, the manual ones
    // that an automatic master governs marked inactive.
    std::vector<std::pair<uint32_t, bool>> walked;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (ioctl(fd, VIDIOC_QUERYCTRL, &query) == 0) {
        walked.emplace_back(query.id, (query.flags & V4L2_CTRL_FLAG_INACTIVE) != 0);
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    EXPECT_EQ(errno, EINVAL);
    const std::vector<std::pair<uint32_t, bool>> expected{
        {V4L2_CID_USER_CLASS, false},          {V4L2_CID_BRIGHTNESS, false},
        {V4L2_CID_CONTRAST, false},            {V4L2_CID_SATURATION, false},
        {V4L2_CID_AUTO_WHITE_BALANCE, false},  {V4L2_CID_GAIN, false},
        {V4L2_CID_POWER_LINE_FREQUENCY, false}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, false},
        {V4L2_CID_CAMERA_CLASS, false},        {V4L2_CID_EXPOSURE_AUTO, false},
        {V4L2_CID_EXPOSURE_ABSOLUTE, true},    {V4L2_CID_PRIVACY, false},
    };
    EXPECT_EQ(walked, expected);
    ::close(fd);
}

TEST_F(FakeCameraTest, FakeCamera_StreamAnswersAsTheUvcDriverUntilUnplugged) {
    if (ranUnderCamera()) return;
    const std::string path = camera().devicePath();
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    const int other = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_GE(other, 0);
    auto result = [](int r) { return r == 0 ? 0 : errno; };
    auto readable = [](int d, int ms) {
        pollfd p{d, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    };

    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = 320;
    format.fmt.pix.height = 240;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
    ASSERT_EQ(ioctl(fd, VIDIOC_S_FMT, &format), 0);
    EXPECT_EQ(format.fmt.pix.pixelformat, V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(format.fmt.pix.bytesperline, 640u);
    v4l2_requestbuffers request{};
    request.count = 1;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // One descriptor streams; the others may look and set controls.
    EXPECT_EQ(result(ioctl(other, VIDIOC_REQBUFS, &request)), EBUSY);
    ASSERT_EQ(ioctl(fd, VIDIOC_REQBUFS, &request), 0);
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    ASSERT_EQ(ioctl(fd, VIDIOC_QUERYBUF, &buffer), 0);
    void* data = mmap(nullptr, buffer.length, PROT_READ, MAP_SHARED, fd, buffer.m.offset);
    ASSERT_NE(data, MAP_FAILED);
    EXPECT_EQ(result(ioctl(fd, VIDIOC_DQBUF, &buffer)), EINVAL) << "not streaming";
    ASSERT_EQ(ioctl(fd, VIDIOC_QBUF, &buffer), 0);
    EXPECT_EQ(result(ioctl(fd, VIDIOC_QBUF, &buffer)), EINVAL) << "queued twice";
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    ASSERT_EQ(ioctl(fd, VIDIOC_STREAMON, &type), 0);

    // Readable once the one queued buffer is filled; with none queued, no frame is ready.
    ASSERT_TRUE(readable(fd, 10000));
    ASSERT_EQ(ioctl(fd, VIDIOC_DQBUF, &buffer), 0);
    EXPECT_EQ(buffer.bytesused, 320u * 240 * 2);
    const auto* yuyv = static_cast<const uint8_t*>(data);
    EXPECT_EQ(yuyv[0], fakeCamera::kBlack.y);
    EXPECT_EQ(yuyv[3], fakeCamera::kBlack.v);
    EXPECT_FALSE(readable(fd, 0));
    EXPECT_EQ(result(ioctl(fd, VIDIOC_DQBUF, &buffer)), EAGAIN);

    // With no buffer queued, only the unplug can make the descriptors readable; the camera sees it
    // at its next frame time, with no call from here. The limit only bounds a camera that never sees it.
    camera().unplug();
    EXPECT_TRUE(readable(fd, 10000));
    EXPECT_TRUE(readable(other, 10000));
    v4l2_capability cap{};
    EXPECT_EQ(result(ioctl(fd, VIDIOC_DQBUF, &buffer)), ENODEV);
    EXPECT_EQ(result(ioctl(other, VIDIOC_QUERYCAP, &cap)), ENODEV);
    EXPECT_EQ(mmap(nullptr, buffer.length, PROT_READ, MAP_SHARED, fd, buffer.m.offset), MAP_FAILED);
    EXPECT_EQ(errno, ENODEV);
    struct stat st {};
    EXPECT_EQ(result(::stat(path.c_str(), &st)), ENOENT);
    EXPECT_EQ(result(::access(path.c_str(), F_OK)), ENOENT);
    EXPECT_EQ(::open(path.c_str(), O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    // What was mapped stays readable, as the driver's orphaned buffers do.
    EXPECT_EQ(yuyv[0], fakeCamera::kBlack.y);
    EXPECT_EQ(munmap(data, buffer.length), 0);
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(::close(other), 0);

    camera().plugIn();
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    const int again = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(again, 0);
    EXPECT_EQ(ioctl(again, VIDIOC_QUERYCAP, &cap), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(cap.driver), "uvcvideo");
    ::close(again);
}

TEST_F(FakeCameraTest, FakeCamera_KitSourceWaitsOutAStall) {
    if (ranUnderCamera()) return;
    openKitCamera();
    long before = -1, after = -1;
    ASSERT_TRUE(kitFrame(before));
    camera().stall();
    // Frames on their way when the stall began may still come; then none for a good while.
    auto quiet = [&](std::chrono::milliseconds span) {
        auto lastFrame = std::chrono::steady_clock::now();
        return eventually([&] {
            if (source.poll(rgb.data(), fakeCamera::kPatternWidth, fakeCamera::kPatternHeight))
                lastFrame = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - lastFrame > span;
        });
    };
    EXPECT_TRUE(quiet(500ms));
    camera().stall(false);
    ASSERT_TRUE(kitFrame(after));
    EXPECT_GT(after, before);
    EXPECT_FALSE(source.isLost());
}

TEST_F(FakeCameraNamedTest, FakeCamera_KitSourceSeesAnUnplugAtOnceAndThePlugBack) {
    if (ranUnderCamera()) return;
    openKitCamera();
    long frame = -1;
    ASSERT_TRUE(kitFrame(frame));
    camera().unplug();
    // A read that waits out OpenCV's 10 s for a frame notices only then; a sound one within a frame,
    // well under a second in a sanitized build at load 3 x cores.
    EXPECT_TRUE(eventually([&] { return source.isLost(); }, 5000ms));
    EXPECT_TRUE(source.listDevices().empty());

    camera().plugIn(2);
    std::vector<ofVideoDevice> devices = source.listDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].path, "/dev/video2");
    source.close();
    ASSERT_TRUE(source.open(devices[0], fakeCamera::kPatternWidth, fakeCamera::kPatternHeight));
    long again = -1;
    ASSERT_TRUE(kitFrame(again));
    EXPECT_GT(again, frame);
}

TEST_F(FakeCameraTest, FakeCamera_WithoutQvgaOpenCvGets640x480AndTheKitStill320x240) {
    if (ranUnderCamera()) return;
    camera().offerOnly640x480();
    {
        cv::VideoCapture capture(camera().devicePath(), cv::CAP_V4L2);
        capture.set(cv::CAP_PROP_FRAME_WIDTH, 320);
        capture.set(cv::CAP_PROP_FRAME_HEIGHT, 240);
        cv::Mat frame, small;
        ASSERT_TRUE(capture.read(frame));
        EXPECT_EQ(frame.cols, 640);
        EXPECT_EQ(frame.rows, 480);
        cv::resize(frame, small, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
        EXPECT_GE(fakeCamera::decodeFrameNumber(small.data, small.step), 0);
    }
    openKitCamera();
    long frame = -1;
    ASSERT_TRUE(kitFrame(frame));
    EXPECT_GE(frame, 0);
}

TEST(FakeCameraPattern, FakeCameraPattern_DecodesItsFramesAndNothingElse) {
    constexpr int w = fakeCamera::kPatternWidth, h = fakeCamera::kPatternHeight;
    std::vector<uint8_t> rgb(w * h * 3), grey(w * h);
    for (unsigned frame : {0u, 1u, 0xBEEFu, 0xFFFFu, 0x10005u}) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const fakeCamera::Color c = fakeCamera::patternRgb(frame, x, y);
                uint8_t* p = &rgb[(y * w + x) * 3];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                grey[y * w + x] = static_cast<uint8_t>((c.r + c.g + c.b) / 3);
            }
        EXPECT_EQ(fakeCamera::decodeFrameNumber(rgb.data(), w * 3), frame % fakeCamera::kFrameNumberModulus);
        EXPECT_EQ(fakeCamera::decodeFrameNumber(grey.data(), w, 1), frame % fakeCamera::kFrameNumberModulus);
    }
    // A black or white window, or both rows of cells alike, is no frame of the camera.
    for (uint8_t level : {0, 128, 255}) {
        std::fill(rgb.begin(), rgb.end(), level);
        EXPECT_EQ(fakeCamera::decodeFrameNumber(rgb.data(), w * 3), -1) << int(level);
    }
}
