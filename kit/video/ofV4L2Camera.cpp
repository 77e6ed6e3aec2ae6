#include "ofV4L2Camera.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ofLog.h"
#include "ofVideoFrame.h"

namespace {
const char* const kDeviceFolder = "/dev";
// How often a lost camera is looked for again.
constexpr std::chrono::milliseconds kSearchInterval{1000};
// How long close() gives the capture thread to notice a wake-up before it sends the next one.
constexpr std::chrono::milliseconds kWakeRetry{2};

// The signal that wakes the capture thread out of a read. Its handler does nothing and is installed
// without SA_RESTART, so the wait under way fails with EINTR and OpenCV's read returns.
int wakeSignal() {
    static const int signal = [] {
        const int s = SIGRTMIN + 1;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(s, &action, nullptr);
        return s;
    }();
    return signal;
}

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// V4L2 names are fixed-size arrays that need not end with a NUL.
template <size_t N>
std::string fieldText(const unsigned char (&field)[N]) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

// The card name and the current input's name of a capture node; false when it is no video capture device.
bool describeNode(const std::string& path, ofVideoDevice& device) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    if (ok) {
        // A node's own capabilities, when given; a camera's metadata node is no capture device.
        unsigned caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        ok = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
    }
    if (ok) {
        device.deviceName = fieldText(cap.card);
        int index = 0;
        v4l2_input input{};
        if (xioctl(fd, VIDIOC_G_INPUT, &index) == 0) {
            input.index = static_cast<unsigned>(index);
            if (xioctl(fd, VIDIOC_ENUMINPUT, &input) == 0) device.inputName = fieldText(input.name);
        }
    }
    ::close(fd);
    return ok;
}
}  // namespace

ofV4L2Camera::~ofV4L2Camera() { close(); }

int ofV4L2Camera::videoNodeIndex(const std::string& name) {
    const std::string prefix = "video";
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4) return -1;
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

bool ofV4L2Camera::isAdjustable(unsigned type, unsigned flags) {
    if (flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) return false;
    return type == V4L2_CTRL_TYPE_INTEGER || type == V4L2_CTRL_TYPE_BOOLEAN || type == V4L2_CTRL_TYPE_MENU ||
           type == V4L2_CTRL_TYPE_INTEGER_MENU;
}

const ofVideoDevice* ofV4L2Camera::findAgain(const std::vector<ofVideoDevice>& devices, const ofVideoDevice& lost) {
    const ofVideoDevice* found = nullptr;
    for (const ofVideoDevice& d : devices) {
        if (d.deviceName != lost.deviceName || d.inputName != lost.inputName) continue;
        // Of two cameras of one kind, the one at the old path is the one that went away.
        if (!found || d.path == lost.path) found = &d;
    }
    return found;
}

std::vector<ofVideoDevice> ofV4L2Camera::listDevices() {
    std::vector<ofVideoDevice> devices;
    DIR* dir = opendir(kDeviceFolder);
    if (!dir) return devices;
    while (dirent* entry = readdir(dir)) {
        ofVideoDevice device;
        device.id = videoNodeIndex(entry->d_name);
        if (device.id < 0) continue;
        device.path = std::string(kDeviceFolder) + "/" + entry->d_name;
        if (describeNode(device.path, device)) devices.push_back(device);
    }
    closedir(dir);
    std::sort(devices.begin(), devices.end(),
              [](const ofVideoDevice& a, const ofVideoDevice& b) { return a.id < b.id; });
    return devices;
}

bool ofV4L2Camera::openCapture(const std::string& path, cv::Mat& first) {
    if (!capture_.open(path, cv::CAP_V4L2)) return false;
    capture_.set(cv::CAP_PROP_FRAME_WIDTH, width_);
    capture_.set(cv::CAP_PROP_FRAME_HEIGHT, height_);
    // A device works when it delivers a frame; this first read may wait.
    if (capture_.read(first) && !first.empty()) return true;
    capture_.release();
    return false;
}

bool ofV4L2Camera::open(const ofVideoDevice& device, int w, int h) {
    close();
    width_ = w;
    height_ = h;
    cv::Mat first;
    // Only here, at opening, does the main thread wait for the device.
    if (!openCapture(device.path, first)) return false;
    mailbox_.put(first);
    device_ = device;
    reopenControls(device.path);
    wakeSignal();
    stop_ = false;
    paused_ = false;
    threadEnded_ = false;
    lost_ = false;
    foundAgain_ = false;
    thread_ = std::thread(&ofV4L2Camera::captureLoop, this);
    return true;
}

bool ofV4L2Camera::stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

bool ofV4L2Camera::waitToGoOn(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (delay.count() > 0) wake_.wait_for(lock, delay, [this] { return stop_; });
    wake_.wait(lock, [this] { return stop_ || !paused_; });
    return !stop_;
}

void ofV4L2Camera::captureLoop() {
    cv::Mat frame;
    while (waitToGoOn()) {
        if (!lost_) {
            if (capture_.read(frame) && !frame.empty()) {
                mailbox_.put(frame);
                continue;
            }
            if (stopping()) break;
            // Unplugged, or silent for longer than OpenCV waits: let the device go and look for it.
            capture_.release();
            lost_ = true;
            continue;
        }
        if (!waitToGoOn(kSearchInterval)) break;
        std::vector<ofVideoDevice> devices = listDevices();
        const ofVideoDevice* again = findAgain(devices, device_);
        if (!again || !openCapture(again->path, frame)) continue;
        mailbox_.put(frame);
        device_ = *again;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            found_ = *again;
        }
        lost_ = false;
        foundAgain_ = true;
    }
    // The wake-ups close() may still send must not cut into what follows.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, wakeSignal());
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    threadEnded_ = true;
    ended_.notify_all();
}

bool ofV4L2Camera::takeFoundAgain(ofVideoDevice& device) {
    if (!foundAgain_.exchange(false)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device = found_;
    }
    reopenControls(device.path);
    return true;
}

void ofV4L2Camera::reopenControls(const std::string& path) {
    if (controlFd_ >= 0) ::close(controlFd_);
    controlFd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

bool ofV4L2Camera::poll(unsigned char* rgb, int w, int h) {
    if (!thread_.joinable()) return false;
    if (!mailbox_.take(taken_)) return false;
    return ofConvertFrameToRgb(taken_, ofFrameOrder::BGR, rgb, w, h, scratch_);
}

void ofV4L2Camera::close() {
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_all();
        // A read under way may be waiting for a frame that never comes; each signal ends that wait,
        // and one sent just before the thread entered the wait would be lost, so they repeat.
        while (!threadEnded_) {
            pthread_kill(thread_.native_handle(), wakeSignal());
            ended_.wait_for(lock, kWakeRetry);
        }
        lock.unlock();
        thread_.join();
    }
    if (capture_.isOpened()) capture_.release();
    if (controlFd_ >= 0) ::close(controlFd_);
    controlFd_ = -1;
    lost_ = false;
    foundAgain_ = false;
    mailbox_.clear();
}

std::vector<ofVideoControl> ofV4L2Camera::listControls() {
    std::vector<ofVideoControl> controls;
    if (controlFd_ < 0 || lost_) return controls;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (xioctl(controlFd_, VIDIOC_QUERYCTRL, &query) == 0) {
        v4l2_control current{};
        current.id = query.id;
        if (isAdjustable(query.type, query.flags) && xioctl(controlFd_, VIDIOC_G_CTRL, &current) == 0) {
            ofVideoControl c;
            c.id = static_cast<int>(query.id);
            c.name = fieldText(query.name);
            c.minimum = query.minimum;
            c.maximum = query.maximum;
            c.step = query.step > 0 ? query.step : 1;
            c.defaultValue = query.default_value;
            c.value = current.value;
            controls.push_back(c);
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool ofV4L2Camera::setControl(int id, int value) {
    if (controlFd_ < 0 || lost_) return false;
    v4l2_control c{};
    c.id = static_cast<unsigned>(id);
    c.value = value;
    return xioctl(controlFd_, VIDIOC_S_CTRL, &c) == 0;
}

bool ofV4L2Camera::pause() {
    if (!thread_.joinable() || lost_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
    return true;
}

bool ofV4L2Camera::resume() {
    // A camera lost during the pause (a read under way gave up, or ended on an unplug) is looked
    // for once the thread goes on; held, it would never be looked for again.
    if (!thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = false;
    }
    // A frame read before the pause is older than the settings now in force.
    mailbox_.clear();
    wake_.notify_all();
    return true;
}
