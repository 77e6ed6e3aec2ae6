/*
 * Emulates a V4L2 webcam inside the process. openNode, ioctl, mmap and forget answer the calls a
 * program makes on the camera's node the way a UVC driver would, under one mutex that blocking
 * DQBUF, the stream joins and the frame thread release while they wait. Each open gets an eventfd
 * standing in for the descriptor. The frame thread fills queued buffers and writes one count per
 * filled buffer to the owner's eventfd, so poll and DQBUF wake as on a real device. Tests steer
 * the camera through a faults file in the control folder, reread whenever it changes, and read
 * back the controls and unplug logs written there.
 */
#include "emulatedCamera.h"

#include <fcntl.h>
#include <linux/version.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fakeCameraPattern.h"
#include "realCalls.h"

namespace fakeCamera {

// ---------------------------------------------------------------------------------------------
// Controls: those of a typical webcam, in id order as QUERYCTRL's NEXT_CTRL walks them, with the
// class entries the UVC driver puts before each class.

struct EmulatedCamera::Control {
    uint32_t id;
    const char* name;
    v4l2_ctrl_type type;
    // For integers, the range, the step that values are rounded to, and the value plugIn restores;
    // all zero for class entries.
    int32_t minimum, maximum, step, defaultValue;
    // Reported by QUERYCTRL; READ_ONLY also makes S_CTRL fail with EACCES.
    uint32_t flags;
    // Menus: the names by index; an empty name is an index the camera does not offer.
    std::vector<const char*> menu;
    // A control that only counts while its master holds the manual value (inactive otherwise).
    uint32_t master = 0;
    // The master's value at which this control is active: exposure time counts only while auto
    // exposure holds V4L2_EXPOSURE_MANUAL.
    int32_t masterManual = 0;
    // The current value; plugIn resets it to defaultValue.
    int32_t value = 0;
};

namespace {
// Class entries are reported read-only and write-only at once, and getControl and setControl
// reject them by type.
constexpr uint32_t kClassFlags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
// Either flag in a QUERYCTRL id asks for the first control after the id with the flags masked off.
constexpr uint32_t kQueryFlags = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
// REQBUFS grants at most this many buffers.
constexpr unsigned kMaxBuffers = 32;
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / 30);

struct Size {
    uint32_t width, height;
};
// The first size is the one set at plug-in and the only one offered under the only-640x480 fault;
// every walk over sizes uses a count of 1 or 2 for that reason.
constexpr Size kSizes[] = {{640, 480}, {320, 240}};

template <size_t N>
void copyName(uint8_t (&field)[N], const std::string& text) {
    // Zero-filling and then copying at most N - 1 bytes keeps the field terminated: a 40-character
    // name in a 32-byte field keeps 31 characters.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give the fallback.
    return value && *value ? value : fallback;
}

// Names for the debug trace only; nullptr makes the trace print the request as a number.
const char* requestName(unsigned long request) {
    switch (request) {
        case VIDIOC_QUERYCAP: return "QUERYCAP";
        case VIDIOC_ENUM_FMT: return "ENUM_FMT";
        case VIDIOC_G_FMT: return "G_FMT";
        case VIDIOC_S_FMT: return "S_FMT";
        case VIDIOC_TRY_FMT: return "TRY_FMT";
        case VIDIOC_ENUM_FRAMESIZES: return "ENUM_FRAMESIZES";
        case VIDIOC_ENUM_FRAMEINTERVALS: return "ENUM_FRAMEINTERVALS";
        case VIDIOC_G_PARM: return "G_PARM";
        case VIDIOC_S_PARM: return "S_PARM";
        case VIDIOC_ENUMINPUT: return "ENUMINPUT";
        case VIDIOC_G_INPUT: return "G_INPUT";
        case VIDIOC_S_INPUT: return "S_INPUT";
        case VIDIOC_REQBUFS: return "REQBUFS";
        case VIDIOC_QUERYBUF: return "QUERYBUF";
        case VIDIOC_QBUF: return "QBUF";
        case VIDIOC_DQBUF: return "DQBUF";
        case VIDIOC_STREAMON: return "STREAMON";
        case VIDIOC_STREAMOFF: return "STREAMOFF";
        case VIDIOC_QUERYCTRL: return "QUERYCTRL";
        case VIDIOC_QUERYMENU: return "QUERYMENU";
        case VIDIOC_G_CTRL: return "G_CTRL";
        case VIDIOC_S_CTRL: return "S_CTRL";
        default: return nullptr;
    }
}

timeval monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Timestamps come from the monotonic clock, matching the TIMESTAMP_MONOTONIC flag that
    // describeBuffer reports; nanoseconds are cut to microseconds.
    return timeval{now.tv_sec, now.tv_nsec / 1000};
}

// Splits the faults file into lines, dropping trailing spaces and carriage returns and skipping
// lines left empty, so "stall \r\n\n" yields just "stall".
std::vector<std::string> faultLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
}  // namespace

EmulatedCamera& EmulatedCamera::instance() {
    // Never deleted, so no destructor runs at exit: a static EmulatedCamera destroyed while its
    // frame thread is still joinable would end the process through std::terminate.
    static EmulatedCamera* camera = new EmulatedCamera();
    return *camera;
}

EmulatedCamera::EmulatedCamera() {
    // atoi gives 0 for text that is not a number.
    defaultNode_ = std::atoi(environment("FAKE_CAMERA_NODE", "0").c_str());
    card_ = environment("FAKE_CAMERA_CARD", "Test Camera");
    input_ = environment("FAKE_CAMERA_INPUT", "Camera 1");
    busInfo_ = environment("FAKE_CAMERA_BUS_INFO", "usb-0000:00:14.0-1");
    // Empty means there is no faults file and no logs: refreshFaults and appendToLog both return
    // early.
    controlDir_ = environment("FAKE_CAMERA_CONTROL", "");
    debug_ = std::getenv("FAKE_CAMERA_DEBUG") != nullptr;

    const std::vector<const char*> powerLine{"Disabled", "50 Hz", "60 Hz"};
    // Most webcams offer manual and aperture priority exposure only, the UVC driver's default.
    const std::vector<const char*> exposure{"", "Manual Mode", "", "Aperture Priority Mode"};
    // queryControl's NEXT_CTRL step returns the first entry with a larger id, so an entry placed
    // out of ascending order would be skipped by the walk.
    controls_ = {
        {V4L2_CID_USER_CLASS, "User Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0, 0, kClassFlags, {}},
        {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128, 0, {}},
        {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 32, 0, {}},
        {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 32, 0, {}},
        {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1,
         V4L2_CTRL_FLAG_UPDATE, {}},
        {V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 0, 0, {}},
        {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 2, 0, powerLine},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10,
         4600, 0, {}, V4L2_CID_AUTO_WHITE_BALANCE, 0},
        {V4L2_CID_CAMERA_CLASS, "Camera Controls", V4L2_CTRL_TYPE_CTRL_CLASS, 0, 0, 0, 0, kClassFlags, {}},
        {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
         V4L2_CTRL_FLAG_UPDATE, exposure},
        {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", V4L2_CTRL_TYPE_INTEGER, 3, 2047, 1, 250, 0, {},
         V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
        {V4L2_CID_PRIVACY, "Privacy", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 0, V4L2_CTRL_FLAG_READ_ONLY, {}},
    };
    // Starts with default control values and the first size, as after a fresh plug-in.
    plugIn();
}

// ---------------------------------------------------------------------------------------------
// Faults, unplug and plug.

void EmulatedCamera::refreshFaults() {
    // Without a control folder there are no faults to read; faults_ keeps what it holds.
    if (controlDir_.empty()) return;
    const std::string path = controlDir_ + "/faults";
    struct stat st {};
    Faults next;
    if (real::stat(path.c_str(), &st) == 0) {
        // Same inode, size and modification time as at the last read means the file has not
        // changed, so it is not parsed again on this call; a file replaced by rename gets a new
        // inode and is reread.
        if (st.st_ino == faultsInode_ && st.st_size == faultsSize_ && st.st_mtim.tv_sec == faultsTime_.tv_sec &&
            st.st_mtim.tv_nsec == faultsTime_.tv_nsec)
            return;
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            char chunk[512];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
            std::fclose(f);
        }
        // Each line is one fault and lines add up, so "refuse Gain" and "refuse Brightness" on two
        // lines refuse both; a fault no longer in the file is cleared, because next starts from a
        // default Faults.
        for (const std::string& line : faultLines(text)) {
            if (line == "stall") {
                next.stall = true;
            } else if (line == "unplug") {
                next.unplugged = true;
            } else if (line == "only-640x480") {
                next.only640x480 = true;
            } else if (line.compare(0, 5, "node ") == 0) {
                // "node 2" moves the camera to /dev/video2.
                next.node = std::atoi(line.c_str() + 5);
            } else if (line.compare(0, 7, "refuse ") == 0) {
                // The rest of the line is a control's name as QUERYCTRL reports it, e.g. "refuse
                // Gain".
                next.refused.insert(line.substr(7));
            } else if (line.compare(0, 12, "refuse-once ") == 0) {
                next.refusedOnce.insert(line.substr(12));
            } else {
                std::fprintf(stderr, "fake camera: unknown fault \"%s\"\n", line.c_str());
            }
        }
        // Remembered only after a successful stat, so the next call compares against the version
        // just parsed.
        faultsInode_ = st.st_ino;
        faultsSize_ = st.st_size;
        faultsTime_ = st.st_mtim;
    } else {
        // faultsSize_ of -1 marks a file already found missing, so nothing changes until it
        // appears.
        if (faultsSize_ < 0) return;
        faultsInode_ = 0;
        // A file that disappears clears every fault, because next is still default.
        faultsSize_ = -1;
    }
    // Changes are judged against the old faults: a move while plugged in unplugs from the old node
    // and plugs in at the new one, so descriptors opened on the old node die.
    const bool wasPresent = !faults_.unplugged;
    const int oldNode = nodeNumber();
    faults_ = next;
    const bool moved = nodeNumber() != oldNode;
    if (wasPresent && (faults_.unplugged || moved)) {
        unplug();
        if (debug_) std::fprintf(stderr, "fake camera: unplugged from /dev/video%d\n", oldNode);
    }
    if (!faults_.unplugged && (!wasPresent || moved)) {
        plugIn();
        if (debug_) std::fprintf(stderr, "fake camera: plugged in at /dev/video%d\n", nodeNumber());
    }
}

void EmulatedCamera::unplug() {
    // Every descriptor of this camera becomes readable for good; their calls fail from now on.
    for (auto& [fd, handle] : handles_) {
        if (handle.generation != generation_) continue;
        // UINT64_MAX - 1 is the largest count an eventfd holds, so it stays readable through any
        // number of single-count semaphore reads; a write that would overflow fails, which happens
        // only when a count is already there.
        uint64_t many = UINT64_MAX - 1;
        if (::write(fd, &many, sizeof many) < 0) {
            // Already readable: it holds a count that nothing reads any more.
        }
    }
    ++generation_;
    streaming_ = false;
    // The frame thread is told to stop but not joined here; streamOn or stopStream joins it later.
    stopThread_ = true;
    wake_.notify_all();
    // Ownership is released, so a descriptor opened after the next plug-in can claim the camera.
    owner_ = -1;
    freeBuffers();
}

void EmulatedCamera::plugIn() {
    // Plug-in returns every control to its default and restores 640x480, so a camera unplugged and
    // plugged back forgets what the program set.
    for (Control& c : controls_) c.value = c.defaultValue;
    width_ = kSizes[0].width;
    height_ = kSizes[0].height;
    owner_ = -1;
}

// ---------------------------------------------------------------------------------------------
// The node and its descriptors.

int EmulatedCamera::node() {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshFaults();
    return nodeNumber();
}

bool EmulatedCamera::isNodePath(const char* path) {
    // The prefix is checked before the lock, so other paths never take the mutex or reread the
    // faults file.
    if (!path || std::strncmp(path, "/dev/video", 10) != 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    refreshFaults();
    // Only the exact current node matches; the path still matches while unplugged, and openNode
    // then answers ENOENT.
    return std::string(path) == "/dev/video" + std::to_string(nodeNumber());
}

std::string EmulatedCamera::listedName() {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshFaults();
    // Empty while unplugged, so no name is listed for the node.
    return faults_.unplugged ? "" : "video" + std::to_string(nodeNumber());
}

int EmulatedCamera::openNode(int flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshFaults();
    if (faults_.unplugged) {
        errno = ENOENT;
        return -1;
    }
    // An eventfd stands in for the node. EFD_SEMAPHORE makes each read take one count, one per
    // filled buffer, and EFD_NONBLOCK keeps the camera's own reads and writes from blocking. The
    // caller's O_NONBLOCK is kept in the handle and applied by DQBUF.
    int fd = eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | ((flags & O_CLOEXEC) ? EFD_CLOEXEC : 0));
    if (fd < 0) return -1;
    // The handle records the generation at open; after an unplug it no longer matches, and the
    // descriptor is dead.
    handles_[fd] = Handle{generation_, (flags & O_NONBLOCK) != 0};
    if (debug_) std::fprintf(stderr, "fake camera: open -> %d\n", fd);
    return fd;
}

bool EmulatedCamera::isDescriptor(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.count(fd) != 0;
}

bool EmulatedCamera::alive(int fd) const {
    auto it = handles_.find(fd);
    return it != handles_.end() && it->second.generation == generation_;
}

void EmulatedCamera::forget(int fd) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!handles_.count(fd)) return;
    // Only a live owner's stream is stopped here, because unplug has already torn down the stream
    // of an unplugged descriptor.
    if (alive(fd) && owner_ == fd) {
        // Closing the streaming descriptor stops the stream and frees the buffers, as the driver does.
        stopStream(lock);
        freeBuffers();
        owner_ = -1;
    }
    // The program lets go of a camera that was unplugged.
    if (!alive(fd)) appendToLog("unplugged.log", "close");
    handles_.erase(fd);
    if (debug_) std::fprintf(stderr, "fake camera: close %d\n", fd);
}

bool EmulatedCamera::acquire(int fd) {
    // The first descriptor to set the format or parameters, request buffers or start the stream
    // becomes the owner. Any other gets false, and so EBUSY, until the owner sends REQBUFS with
    // count 0, closes, or the camera is unplugged.
    if (owner_ >= 0 && owner_ != fd) return false;
    owner_ = fd;
    return true;
}

int EmulatedCamera::ioctl(int fd, unsigned long request, void* arg) {
    // A call that succeeds leaves errno as it found it, as a system call does.
    const int savedErrno = errno;
    std::unique_lock<std::mutex> lock(mutex_);
    refreshFaults();
    // A dead descriptor gets ENODEV before the request is even looked at.
    int result = alive(fd) ? dispatch(fd, request, arg, lock) : -ENODEV;
    if (debug_) {
        const char* name = requestName(request);
        if (name) {
            std::fprintf(stderr, "fake camera: %d %s -> %s\n", fd, name, result ? std::strerror(-result) : "ok");
        } else {
            std::fprintf(stderr, "fake camera: %d unknown ioctl 0x%lx -> %s\n", fd, request, std::strerror(-result));
        }
    }
    // The read under way, or the next one, ends on the unplug.
    if (request == VIDIOC_DQBUF && result == -ENODEV) appendToLog("unplugged.log", "DQBUF");
    // Results travel as negated errno values: -EINVAL becomes -1 with errno EINVAL.
    errno = result ? -result : savedErrno;
    if (result == 0) return 0;
    return -1;
}

int EmulatedCamera::dispatch(int fd, unsigned long request, void* arg, std::unique_lock<std::mutex>& lock) {
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            std::memset(cap, 0, sizeof *cap);
            copyName(cap->driver, "uvcvideo");
            copyName(cap->card, card_);
            copyName(cap->bus_info, busInfo_);
            cap->version = LINUX_VERSION_CODE;
            // The device caps name capture and streaming; capabilities adds DEVICE_CAPS, which
            // tells the caller that device_caps is filled in.
            cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
            cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUMINPUT: {
            auto* input = static_cast<v4l2_input*>(arg);
            // One input at index 0; index 1 ends an ENUMINPUT walk.
            if (input->index != 0) return -EINVAL;
            const uint32_t index = input->index;
            std::memset(input, 0, sizeof *input);
            input->index = index;
            copyName(input->name, input_);
            input->type = V4L2_INPUT_TYPE_CAMERA;
            return 0;
        }
        case VIDIOC_G_INPUT: *static_cast<int*>(arg) = 0; return 0;
        case VIDIOC_S_INPUT: return *static_cast<int*>(arg) == 0 ? 0 : -EINVAL;
        case VIDIOC_ENUM_FMT: {
            auto* desc = static_cast<v4l2_fmtdesc*>(arg);
            // YUYV is the only format, so index 1 ends the walk.
            if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index != 0) return -EINVAL;
            const uint32_t index = desc->index, type = desc->type;
            std::memset(desc, 0, sizeof *desc);
            desc->index = index;
            desc->type = type;
            copyName(desc->description, "YUYV 4:2:2");
            desc->pixelformat = V4L2_PIX_FMT_YUYV;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* size = static_cast<v4l2_frmsizeenum*>(arg);
            // Sizes are listed in kSizes order, and the fault hides the second one.
            const uint32_t count = faults_.only640x480 ? 1 : 2;
            if (size->pixel_format != V4L2_PIX_FMT_YUYV || size->index >= count) return -EINVAL;
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete.width = kSizes[size->index].width;
            size->discrete.height = kSizes[size->index].height;
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* interval = static_cast<v4l2_frmivalenum*>(arg);
            bool known = false;
            for (uint32_t i = 0; i < (faults_.only640x480 ? 1u : 2u); ++i)
                known = known || (kSizes[i].width == interval->width && kSizes[i].height == interval->height);
            // Only index 0: one interval of 1/30 s for each offered size.
            if (interval->pixel_format != V4L2_PIX_FMT_YUYV || !known || interval->index != 0) return -EINVAL;
            interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            interval->discrete = v4l2_fract{1, 30};
            return 0;
        }
        case VIDIOC_G_FMT: {
            auto* format = static_cast<v4l2_format*>(arg);
            if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
            format->fmt.pix.width = width_;
            format->fmt.pix.height = height_;
            format->fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
            format->fmt.pix.field = V4L2_FIELD_NONE;
            format->fmt.pix.bytesperline = width_ * 2;
            format->fmt.pix.sizeimage = width_ * height_ * 2;
            format->fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
            format->fmt.pix.priv = 0;
            return 0;
        }
        case VIDIOC_S_FMT: return negotiate(arg, true, fd);
        case VIDIOC_TRY_FMT: return negotiate(arg, false, fd);
        case VIDIOC_G_PARM:
        case VIDIOC_S_PARM: {
            auto* parm = static_cast<v4l2_streamparm*>(arg);
            if (parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
            // S_PARM is refused while streaming or for a non-owner, and a successful one claims
            // ownership; G_PARM needs neither.
            if (request == VIDIOC_S_PARM && (streaming_ || !acquire(fd))) return -EBUSY;
            // The one frame rate there is, whatever was asked.
            std::memset(&parm->parm, 0, sizeof parm->parm);
            parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
            parm->parm.capture.timeperframe = v4l2_fract{1, 30};
            return 0;
        }
        case VIDIOC_QUERYCTRL: return queryControl(arg);
        case VIDIOC_QUERYMENU: return queryMenu(arg);
        case VIDIOC_G_CTRL: return getControl(arg);
        case VIDIOC_S_CTRL: return setControl(arg);
        case VIDIOC_REQBUFS: return requestBuffers(fd, arg);
        case VIDIOC_QUERYBUF: return queryBuffer(arg);
        case VIDIOC_QBUF: return queueBuffer(fd, arg);
        case VIDIOC_DQBUF: return dequeueBuffer(fd, arg, lock);
        case VIDIOC_STREAMON: return streamOn(fd, arg, lock);
        case VIDIOC_STREAMOFF: return streamOff(fd, arg, lock);
        default: return -ENOTTY;
    }
}

// ---------------------------------------------------------------------------------------------
// Formats.

int EmulatedCamera::negotiate(void* arg, bool apply, int fd) {
    auto* format = static_cast<v4l2_format*>(arg);
    if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
    // TRY_FMT never changes state or ownership; S_FMT is refused once buffers exist, because their
    // size depends on the format.
    if (apply && (!buffers_.empty() || !acquire(fd))) return -EBUSY;
    // The driver's choice: the offered size nearest to the one asked for, by the area they differ in.
    const uint32_t w = format->fmt.pix.width, h = format->fmt.pix.height;
    const Size* best = &kSizes[0];
    uint64_t bestDistance = UINT64_MAX;
    for (uint32_t i = 0; i < (faults_.only640x480 ? 1u : 2u); ++i) {
        const uint64_t overlap = uint64_t(std::min(w, kSizes[i].width)) * std::min(h, kSizes[i].height);
        // The distance is the area of the symmetric difference, |A| + |B| - 2|A∩B|. For a 400x300
        // request it is 120000 + 307200 - 240000 = 187200 against 640x480 and 120000 + 76800 -
        // 153600 = 43200 against 320x240, so 320x240 is chosen; on a tie the strict < keeps the
        // earlier size.
        const uint64_t distance = uint64_t(w) * h + uint64_t(kSizes[i].width) * kSizes[i].height - 2 * overlap;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &kSizes[i];
        }
    }
    // YUYV is the only format, so any other request gets it.
    format->fmt.pix.width = best->width;
    format->fmt.pix.height = best->height;
    format->fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format->fmt.pix.field = V4L2_FIELD_NONE;
    format->fmt.pix.bytesperline = best->width * 2;
    format->fmt.pix.sizeimage = best->width * best->height * 2;
    format->fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
    format->fmt.pix.priv = 0;
    if (apply) {
        width_ = best->width;
        height_ = best->height;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Controls.

EmulatedCamera::Control* EmulatedCamera::findControl(uint32_t id) {
    for (Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

// A control with a master is inactive while the master's value differs from masterManual. With the
// defaults, white balance temperature is inactive because automatic white balance is 1, and
// exposure time is inactive because auto exposure holds aperture priority.
bool EmulatedCamera::isInactive(const Control& c) const {
    if (!c.master) return false;
    for (const Control& m : controls_)
        if (m.id == c.master) return m.value != c.masterManual;
    return false;
}

int EmulatedCamera::queryControl(void* arg) {
    auto* query = static_cast<v4l2_queryctrl*>(arg);
    const Control* found = nullptr;
    // With a NEXT flag the id is only a starting point: 0 | NEXT_CTRL returns the first entry,
    // User Controls.
    if (query->id & kQueryFlags) {
        const uint32_t after = query->id & ~kQueryFlags;
        for (const Control& c : controls_) {
            if (c.id > after) {
                found = &c;
                break;
            }
        }
    } else {
        found = findControl(query->id);
    }
    // An unknown id, or a walk past the last entry, ends with EINVAL, which ends the caller's
    // enumeration.
    if (!found) return -EINVAL;
    std::memset(query, 0, sizeof *query);
    query->id = found->id;
    query->type = found->type;
    copyName(query->name, found->name);
    query->minimum = found->minimum;
    query->maximum = found->maximum;
    query->step = found->step;
    query->default_value = found->defaultValue;
    // INACTIVE is worked out from the master's current value, so it changes after a master is set,
    // matching the UPDATE flag both masters carry.
    query->flags = found->flags | (isInactive(*found) ? V4L2_CTRL_FLAG_INACTIVE : 0);
    return 0;
}

int EmulatedCamera::queryMenu(void* arg) {
    auto* item = static_cast<v4l2_querymenu*>(arg);
    const Control* c = findControl(item->id);
    if (!c || c->type != V4L2_CTRL_TYPE_MENU) return -EINVAL;
    // An empty name marks a menu value the camera lacks: QUERYMENU for exposure index 0 or 2 fails
    // with EINVAL.
    if (item->index >= c->menu.size() || !*c->menu[item->index]) return -EINVAL;
    const uint32_t id = item->id, index = item->index;
    std::memset(item, 0, sizeof *item);
    item->id = id;
    item->index = index;
    // The menu item's name sits in a packed union.
    uint8_t name[sizeof item->name];
    copyName(name, c->menu[index]);
    std::memcpy(item->name, name, sizeof name);
    return 0;
}

int EmulatedCamera::getControl(void* arg) {
    auto* control = static_cast<v4l2_control*>(arg);
    const Control* c = findControl(control->id);
    // Class entries carry no value.
    if (!c || c->type == V4L2_CTRL_TYPE_CTRL_CLASS) return -EINVAL;
    control->value = c->value;
    return 0;
}

int EmulatedCamera::setControl(void* arg) {
    auto* control = static_cast<v4l2_control*>(arg);
    Control* c = findControl(control->id);
    if (!c || c->type == V4L2_CTRL_TYPE_CTRL_CLASS) return -EINVAL;
    // asked is kept so that a refused request is logged as it came in.
    const int asked = control->value;
    int value = asked;
    int error = 0;
    if (c->flags & V4L2_CTRL_FLAG_READ_ONLY) {
        error = -EACCES;
    } else if (c->type == V4L2_CTRL_TYPE_MENU) {
        // A value outside the menu is ERANGE, and an index inside it but left empty is EINVAL.
        if (value < 0 || value >= static_cast<int>(c->menu.size())) {
            error = -ERANGE;
        } else if (!*c->menu[value]) {
            error = -EINVAL;
        }
    } else if (c->type == V4L2_CTRL_TYPE_BOOLEAN) {
        value = value != 0;
    } else {
        // Integers are rounded to the step and clamped, as the driver does, and the result given back.
        const int64_t steps = (int64_t(value) - c->minimum + c->step / 2) / c->step;
        value = static_cast<int>(std::clamp<int64_t>(c->minimum + steps * c->step, c->minimum, c->maximum));
    }
    // The camera itself answers "wrong state" for a control its automatic master governs.
    if (!error && isInactive(*c)) error = -EACCES;
    if (!error && faults_.refused.count(c->name)) error = -EINVAL;
    // refuse-once refuses only a control's first set, since insert succeeds just once; the name
    // stays in refusedAlready_, so later sets of it go through.
    if (!error && faults_.refusedOnce.count(c->name) && refusedAlready_.insert(c->name).second) error = -EINVAL;
    if (error) {
        // A refused set is logged with the value asked for and a " refused" mark; the control
        // keeps its value and the caller's struct is left as it was.
        logControlSet(*c, asked, true);
        return error;
    }
    c->value = value;
    // The adjusted value goes back to the caller, as S_CTRL does for a rounded or clamped value.
    control->value = value;
    logControlSet(*c, value, false);
    return 0;
}

void EmulatedCamera::logControlSet(const Control& c, int value, bool refused) {
    // One line per set, by control name: "Brightness=140", or "Gain=300 refused" when a fault
    // refuses it.
    appendToLog("controls.log", std::string(c.name) + "=" + std::to_string(value) + (refused ? " refused" : ""));
}

void EmulatedCamera::appendToLog(const char* name, const std::string& text) {
    if (controlDir_.empty()) return;
    const std::string line = text + "\n";
    // Opened in append mode for each line, so every line lands at the end of the file whatever the
    // test has done to it in between.
    int fd = real::open((controlDir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, line.data(), line.size()) < 0) {
        std::fprintf(stderr, "fake camera: cannot write %s: %s\n", name, std::strerror(errno));
    }
    real::close(fd);
}

// ---------------------------------------------------------------------------------------------
// Buffers.

void EmulatedCamera::allocateBuffers(unsigned count) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Each buffer starts on a page boundary so the caller can map it by its offset. With 4096-byte
    // pages, 640x480 YUYV is 614400 bytes, exactly 150 pages, while 320x240 is 153600 bytes,
    // rounded up to 155648.
    stride_ = (size_t(width_) * height_ * 2 + page - 1) / page * page;
    // All buffers live in one memfd at index * stride_, which is the offset QUERYBUF reports and
    // mmap takes.
    memfd_ = memfd_create("fake-camera-buffers", MFD_CLOEXEC);
    if (memfd_ < 0 || ftruncate(memfd_, static_cast<off_t>(stride_ * count)) != 0) {
        std::fprintf(stderr, "fake camera: no memory for the buffers: %s\n", std::strerror(errno));
        std::abort();
    }
    // The library's own mapping, straight through the kernel: no sanitizer or caller sees it.
    long mapped = syscall(SYS_mmap, nullptr, stride_ * count, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_, 0);
    if (mapped == -1) std::abort();
    memory_ = reinterpret_cast<uint8_t*>(mapped);
    buffers_.assign(count, Buffer{});
}

void EmulatedCamera::freeBuffers() {
    // The length unmapped matches what allocateBuffers mapped only while buffers_ still holds the
    // count it was given, so this runs before clear().
    if (memory_) syscall(SYS_munmap, memory_, stride_ * buffers_.size());
    // Mappings made by the caller stay valid: the memfd lives on in them, as orphaned buffers do.
    if (memfd_ >= 0) real::close(memfd_);
    memory_ = nullptr;
    memfd_ = -1;
    buffers_.clear();
}

int EmulatedCamera::requestBuffers(int fd, void* arg) {
    auto* request = static_cast<v4l2_requestbuffers*>(arg);
    if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP) return -EINVAL;
    // Refused while streaming or for another owner; a successful REQBUFS claims ownership.
    if (!acquire(fd) || streaming_) return -EBUSY;
    freeBuffers();
    // Counts left over for the old buffers are drained, so they do not announce frames that no
    // longer exist.
    drainReady(fd);
    if (request->count == 0) {
        // REQBUFS with count 0 frees the buffers and gives up ownership, letting another
        // descriptor take the camera.
        owner_ = -1;
    } else {
        // Asking for 100 buffers grants 32, and count is written back with the number granted.
        request->count = std::min(request->count, kMaxBuffers);
        allocateBuffers(request->count);
    }
    request->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    return 0;
}

void EmulatedCamera::describeBuffer(uint32_t index, v4l2_buffer* buf) const {
    const Buffer& b = buffers_[index];
    std::memset(buf, 0, sizeof *buf);
    buf->index = index;
    buf->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf->memory = V4L2_MEMORY_MMAP;
    // m.offset is the buffer's place in the memfd, the value mmap expects back.
    buf->m.offset = static_cast<uint32_t>(index * stride_);
    // length is the frame size, not the page-rounded stride.
    buf->length = width_ * height_ * 2;
    buf->bytesused = b.bytesUsed;
    buf->field = V4L2_FIELD_NONE;
    buf->sequence = b.sequence;
    buf->timestamp = b.timestamp;
    buf->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE |
                 (b.state == BufferState::queued ? V4L2_BUF_FLAG_QUEUED : 0) |
                 (b.state == BufferState::done ? V4L2_BUF_FLAG_DONE : 0);
}

int EmulatedCamera::queryBuffer(void* arg) {
    auto* buf = static_cast<v4l2_buffer*>(arg);
    if (buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buf->index >= buffers_.size()) return -EINVAL;
    describeBuffer(buf->index, buf);
    return 0;
}

int EmulatedCamera::queueBuffer(int fd, void* arg) {
    auto* buf = static_cast<v4l2_buffer*>(arg);
    // Only the owner may queue, and only a buffer it holds: queuing one that is already queued or
    // done is EINVAL.
    if (owner_ != fd) return -EBUSY;
    if (buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buf->memory != V4L2_MEMORY_MMAP ||
        buf->index >= buffers_.size() || buffers_[buf->index].state != BufferState::dequeued)
        return -EINVAL;
    buffers_[buf->index].state = BufferState::queued;
    buf->flags = (buf->flags & ~V4L2_BUF_FLAG_DONE) | V4L2_BUF_FLAG_QUEUED;
    return 0;
}

int EmulatedCamera::dequeueBuffer(int fd, void* arg, std::unique_lock<std::mutex>& lock) {
    auto* buf = static_cast<v4l2_buffer*>(arg);
    if (buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buf->memory != V4L2_MEMORY_MMAP) return -EINVAL;
    for (;;) {
        // These checks are repeated on every pass, because an unplug or STREAMOFF may happen while
        // the lock is released in poll.
        if (!alive(fd)) return -ENODEV;
        if (owner_ != fd) return -EBUSY;
        if (!streaming_) return -EINVAL;
        // The oldest filled buffer first: the lowest sequence number among the done ones.
        Buffer* oldest = nullptr;
        for (Buffer& b : buffers_)
            if (b.state == BufferState::done && (!oldest || b.sequence < oldest->sequence)) oldest = &b;
        if (oldest) {
            uint64_t one;
            // Takes one count off the semaphore eventfd for the buffer handed out, keeping the
            // count equal to the number of done buffers.
            if (::read(fd, &one, sizeof one) < 0) {
                // The count and the done buffers go together; a failed read leaves the count as it was.
            }
            oldest->state = BufferState::dequeued;
            describeBuffer(static_cast<uint32_t>(oldest - buffers_.data()), buf);
            return 0;
        }
        // A non-blocking descriptor with nothing ready gets EAGAIN.
        if (handles_[fd].nonBlocking) return -EAGAIN;
        // A blocking descriptor waits for the next frame (or the unplug), as the driver does.
        lock.unlock();
        // Polled with the lock released so the frame thread can fill a buffer and write the count
        // that wakes this; an unplug's huge count wakes it too.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, -1);
        lock.lock();
        // The faults may have changed during the wait, e.g. an unplug that makes alive() false on
        // the next pass.
        refreshFaults();
    }
}

// Reads one count at a time until the non-blocking eventfd is empty and the read fails.
void EmulatedCamera::drainReady(int fd) {
    uint64_t count;
    while (::read(fd, &count, sizeof count) == sizeof count) {
    }
}

// ---------------------------------------------------------------------------------------------
// The stream.

int EmulatedCamera::streamOn(int fd, void* arg, std::unique_lock<std::mutex>& lock) {
    if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
    if (!acquire(fd)) return -EBUSY;
    // Buffers must be requested before streaming.
    if (buffers_.empty()) return -EINVAL;
    // A second STREAMON on a running stream is a no-op.
    if (streaming_) return 0;
    if (thread_.joinable()) {
        // A thread that ended on an unplug; it holds no lock once it has ended.
        stopThread_ = true;
        wake_.notify_all();
        std::thread old = std::move(thread_);
        lock.unlock();
        old.join();
        lock.lock();
        // While the lock was released, the camera may have been unplugged or another call may have
        // started the stream; either case is answered here rather than starting a second thread.
        if (!alive(fd) || streaming_) return alive(fd) ? 0 : -ENODEV;
    }
    streaming_ = true;
    stopThread_ = false;
    // Sequence numbers restart at 0 with each stream, while frameNumber_ keeps counting across
    // streams, so frame numbers keep rising after a restart.
    sequence_ = 0;
    thread_ = std::thread(&EmulatedCamera::frameLoop, this);
    return 0;
}

int EmulatedCamera::streamOff(int fd, void* arg, std::unique_lock<std::mutex>& lock) {
    if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
    if (!acquire(fd)) return -EBUSY;
    stopStream(lock);
    return 0;
}

void EmulatedCamera::stopStream(std::unique_lock<std::mutex>& lock) {
    streaming_ = false;
    stopThread_ = true;
    wake_.notify_all();
    // A thread cannot join itself. The join runs with the lock released, because the frame thread
    // needs the lock to see the stop.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        std::thread old = std::move(thread_);
        lock.unlock();
        old.join();
        lock.lock();
    }
    // Every buffer goes back to the caller's hands: queued and done frames are dropped.
    for (Buffer& b : buffers_) b.state = BufferState::dequeued;
    // The owner's leftover counts go with the dropped frames.
    if (owner_ >= 0) drainReady(owner_);
}

void EmulatedCamera::frameLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The first frame comes one period after the stream starts.
    auto next = std::chrono::steady_clock::now() + kFramePeriod;
    while (!stopThread_) {
        // The wait ends early, with the lock held, when stopThread_ is set; otherwise it ends at
        // the next beat.
        if (wake_.wait_until(lock, next, [this] { return stopThread_; })) break;
        // A thread held up (a loaded machine) starts a new beat rather than sending a burst.
        next = std::max(next + kFramePeriod, std::chrono::steady_clock::now());
        refreshFaults();
        // Under the stall fault the beat goes on but no frames are made, and the frame number
        // stops advancing.
        if (streaming_ && !faults_.stall) sendFrame();
    }
}

void EmulatedCamera::sendFrame() {
    // The camera fills the buffer queued first; with none queued the frame is lost, as on the wire.
    Buffer* target = nullptr;
    for (Buffer& b : buffers_) {
        if (b.state == BufferState::queued) {
            target = &b;
            break;
        }
    }
    // Frame and sequence numbers advance even for a lost frame, so a gap in sequence shows the
    // caller a drop.
    const unsigned frame = frameNumber_++;
    const uint32_t sequence = sequence_++;
    if (!target) return;
    uint8_t* out = memory_ + static_cast<size_t>(target - buffers_.data()) * stride_;
    for (uint32_t y = 0; y < height_; ++y) {
        // Each pixel is mapped onto the pattern's own grid, so the same pattern fills 640x480 and
        // 320x240.
        const int py = static_cast<int>(y * kPatternHeight / height_);
        for (uint32_t x = 0; x < width_; x += 2) {
            // YUYV packs two pixels into four bytes that share U and V; both pixels take the luma
            // of the left pixel's pattern sample.
            const Yuv c = patternYuv(frame, static_cast<int>(x * kPatternWidth / width_), py);
            out[0] = c.y;
            out[1] = c.u;
            out[2] = c.y;
            out[3] = c.v;
            out += 4;
        }
    }
    target->state = BufferState::done;
    target->sequence = sequence;
    target->bytesUsed = width_ * height_ * 2;
    target->timestamp = monotonicNow();
    uint64_t one = 1;
    // One count goes to the owner's eventfd for each filled buffer, waking its poll or DQBUF.
    if (::write(owner_, &one, sizeof one) < 0) {
        std::fprintf(stderr, "fake camera: cannot signal a frame: %s\n", std::strerror(errno));
    }
}

// ---------------------------------------------------------------------------------------------
// Mapping.

void* EmulatedCamera::mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshFaults();
    int error = 0;
    // stride_ is 0 before any buffers exist; the guard avoids dividing by it, and the empty check
    // below rejects the call before the modulo.
    size_t index = stride_ ? static_cast<size_t>(offset) / stride_ : 0;
    if (!alive(fd)) {
        error = ENODEV;
    } else if (!(flags & MAP_SHARED) || buffers_.empty() || offset < 0 ||
               static_cast<size_t>(offset) % stride_ != 0 || index >= buffers_.size() || length > stride_) {
        error = EINVAL;
    }
    if (debug_) std::fprintf(stderr, "fake camera: %d mmap -> %s\n", fd, error ? std::strerror(error) : "ok");
    if (error) {
        errno = error;
        return MAP_FAILED;
    }
    // The caller maps the same memfd, so frames written through the camera's own mapping show up
    // in the caller's.
    long mapped = syscall(SYS_mmap, addr, length, prot, flags, memfd_, offset);
    return mapped == -1 ? MAP_FAILED : reinterpret_cast<void*>(mapped);
}

}  // namespace fakeCamera
