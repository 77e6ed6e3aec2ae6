// The test camera itself: one USB webcam as the kernel's UVC driver shows it through V4L2, kept in
// the process that loads the preload library (fakeCamera.cpp routes the C library's calls here).
// Every open of its node is an eventfd of its own, readable while a filled buffer waits, and for
// good once the camera is unplugged. Frames come 30 times a second once streaming, YUYV, with the
// picture of fakeCameraPattern.h; its frame number counts the frames sent since the process began.
//
// Configuration, read once from the environment:
//   FAKE_CAMERA_CONTROL   folder of the faults file and of the control log (optional)
//   FAKE_CAMERA_NODE      N of /dev/videoN (default 0)
//   FAKE_CAMERA_CARD, FAKE_CAMERA_INPUT, FAKE_CAMERA_BUS_INFO   what QUERYCAP and ENUMINPUT say
//   FAKE_CAMERA_DEBUG     when set, every V4L2 call and its answer goes to stderr
// Faults: <control>/faults holds the faults in force, one a line, re-read whenever it changes:
//   stall              no frames are sent (the stream stays on)
//   unplug             the camera is gone: the node leaves /dev, open gives ENOENT, and every call on
//                      an earlier descriptor gives ENODEV while the descriptor stays readable
//   node M             the camera sits at /dev/videoM (a change is an unplug and a plug at M)
//   only-640x480       no 320 x 240: formats are negotiated to 640 x 480 from then on
//   refuse NAME        setting the control NAME fails with EINVAL (the camera answers "invalid value")
//   refuse-once NAME   only the first set of NAME in this process fails so
// A camera that comes back (unplug removed, or a new node) starts afresh: default controls and
// format, new descriptors needed. Control values live in the process: each start begins at defaults.
// Answers where callers look at errno, as the UVC driver gives them: ENODEV once unplugged; EBUSY
// for a second descriptor that negotiates formats or streams; EAGAIN from DQBUF with no frame ready
// on a non-blocking descriptor, EINVAL before STREAMON; EACCES for setting a read-only control, or a
// manual one while its automatic master is on (the driver's answer to the camera's "wrong state");
// ERANGE for a menu index beyond the menu, EINVAL for one the camera does not offer; integers are
// rounded to their step and clamped; ENOTTY for an ioctl the driver lacks, or that is left out here
// (extended controls, events, selection, USERPTR and DMABUF buffers: neither OpenCV nor the kit
// uses them). There is no MJPEG and no metadata node.
// Logs: every VIDIOC_S_CTRL appends "NAME=VALUE" (the value in force after it) or, when refused,
// "NAME=VALUE refused" (the value asked for) to <control>/controls.log. Calls on descriptors of a
// camera unplugged since go to <control>/unplugged.log: "DQBUF" for each read that ended on the
// unplug (ENODEV), "close" for each such descriptor closed.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct v4l2_buffer;

namespace fakeCamera {

struct Faults {
    bool stall = false;
    bool unplugged = false;
    bool only640x480 = false;
    int node = -1;  // -1: FAKE_CAMERA_NODE
    std::set<std::string> refused;
    std::set<std::string> refusedOnce;
};

class EmulatedCamera {
public:
    // The process's camera; never destroyed, so that calls during process exit still find it.
    static EmulatedCamera& instance();

    // Whether path names the camera's node (plugged in or not).
    bool isNodePath(const char* path);
    // The N of /dev/videoN.
    int node();
    // The node's entry name in /dev ("videoN"), or "" while the camera is unplugged.
    std::string listedName();

    // A new descriptor on the node, or -1 with errno set.
    int openNode(int flags);
    bool isDescriptor(int fd);
    // Forgets a descriptor (the caller closes it); stops its stream when it owned one.
    void forget(int fd);
    // A V4L2 ioctl on one of the camera's descriptors: 0, or -1 with errno set, as the driver answers.
    int ioctl(int fd, unsigned long request, void* arg);
    // Maps one of the camera's buffers; MAP_FAILED with errno set when the driver would refuse.
    void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);

private:
    enum class BufferState { dequeued, queued, done };
    struct Buffer {
        BufferState state = BufferState::dequeued;
        uint32_t sequence = 0;
        uint32_t bytesUsed = 0;
        timeval timestamp{};
    };
    struct Handle {
        unsigned generation = 0;
        bool nonBlocking = false;
    };
    struct Control;

    EmulatedCamera();
    // Reads the faults file again when it changed, and plays out an unplug or a plug.
    void refreshFaults();
    void unplug();
    void plugIn();
    int nodeNumber() const { return faults_.node >= 0 ? faults_.node : defaultNode_; }
    bool alive(int fd) const;

    int dispatch(int fd, unsigned long request, void* arg, std::unique_lock<std::mutex>& lock);
    int queryControl(void* arg);
    int getControl(void* arg);
    int setControl(void* arg);
    int queryMenu(void* arg);
    int negotiate(void* arg, bool apply, int fd);
    int requestBuffers(int fd, void* arg);
    void describeBuffer(uint32_t index, v4l2_buffer* buf) const;
    int queryBuffer(void* arg);
    int queueBuffer(int fd, void* arg);
    int dequeueBuffer(int fd, void* arg, std::unique_lock<std::mutex>& lock);
    int streamOn(int fd, void* arg, std::unique_lock<std::mutex>& lock);
    int streamOff(int fd, void* arg, std::unique_lock<std::mutex>& lock);
    // The driver lets one descriptor at a time negotiate formats and stream: EBUSY for the others.
    bool acquire(int fd);

    Control* findControl(uint32_t id);
    bool isInactive(const Control& c) const;
    void logControlSet(const Control& c, int value, bool refused);
    // Appends the line text to the log <control>/name.
    void appendToLog(const char* name, const std::string& text);

    void allocateBuffers(unsigned count);
    void freeBuffers();
    void stopStream(std::unique_lock<std::mutex>& lock);
    void frameLoop();
    void sendFrame();
    void drainReady(int fd);

    std::mutex mutex_;
    std::condition_variable wake_;

    // Configuration.
    int defaultNode_ = 0;
    std::string card_, input_, busInfo_, controlDir_;
    bool debug_ = false;

    // Faults and the file they come from (identity of the version read last).
    Faults faults_;
    struct timespec faultsTime_{};
    ino_t faultsInode_ = 0;
    off_t faultsSize_ = -1;

    // The device as plugged in now; handles of an earlier generation belong to a camera unplugged since.
    unsigned generation_ = 1;
    std::map<int, Handle> handles_;
    std::vector<Control> controls_;
    // The controls whose one refusal (refuse-once) has been given.
    std::set<std::string> refusedAlready_;
    uint32_t width_ = 640, height_ = 480;
    int owner_ = -1;

    // Buffers: one memfd holding them all, each at index * stride_, mapped here for writing frames.
    std::vector<Buffer> buffers_;
    int memfd_ = -1;
    size_t stride_ = 0;
    uint8_t* memory_ = nullptr;

    // The stream and the thread that sends its frames.
    bool streaming_ = false;
    bool stopThread_ = false;
    std::thread thread_;
    uint32_t sequence_ = 0;
    unsigned frameNumber_ = 0;
};

}  // namespace fakeCamera
