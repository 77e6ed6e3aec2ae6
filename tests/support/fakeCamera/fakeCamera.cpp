// The preload library's face to the program: the C library's functions that list, inspect, open,
// drive, map and close /dev/videoN, put in front of the real ones (LD_PRELOAD). A call about the
// test camera's node or one of its descriptors goes to the emulated camera; every other call goes
// on to the C library unchanged. The /dev listing shows the test camera in place of any real
// capture node, so a machine's own camera never gets in a test's way.
//
// In a sanitized program the sanitizer's runtime comes first in LD_PRELOAD and this library
// second: the sanitizer's interceptors then call these functions as "the C library", and these
// call the real one. The library itself is built without sanitizers.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "emulatedCamera.h"
#include "realCalls.h"

using fakeCamera::EmulatedCamera;

namespace {
// How many of the camera's descriptors are open: the hot calls (close, ioctl, mmap) of a process
// that has none go straight on.
std::atomic<int> gDescriptors{0};

// Finds the next definition of name after this library in the search order, which is the C
// library's, or the sanitizer's when that is loaded first. Each caller keeps the result in a
// function-local static, so each name is looked up once.
template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The cheap tests come first: a negative descriptor, or a count of zero, answers false without
// touching the camera singleton. A process with no camera descriptor open pays only one atomic
// load per close, ioctl or mmap.
bool ours(int fd) { return fd >= 0 && gDescriptors.load() > 0 && EmulatedCamera::instance().isDescriptor(fd); }

// Only paths under /dev/video reach the camera (and its lock).
bool mayBeNode(const char* path) { return path && std::strncmp(path, "/dev/video", 10) == 0; }
// Only a path that passes the prefix test asks the camera whether it names its current node.
bool isNode(const char* path) { return mayBeNode(path) && EmulatedCamera::instance().isNodePath(path); }
// An empty listed name makes stat, access and the /dev listing report the node as absent.
bool present() { return !EmulatedCamera::instance().listedName().empty(); }

// The mode argument exists only with O_CREAT or O_TMPFILE, so reading it otherwise would take a
// value the caller never passed. O_TMPFILE is compared whole because it includes the O_DIRECTORY
// bit. A mode_t passed through "..." is promoted to int, so it is read as int.
mode_t modeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Only successful opens are counted, so the counter matches the descriptors that close() will
// later find through ours().
int openNode(int flags) {
    int fd = EmulatedCamera::instance().openNode(flags);
    if (fd >= 0) ++gDescriptors;
    return fd;
}

// What the kernel says of a V4L2 node: a character device of major 81 in group video.
template <class Stat>
void describeNode(Stat* st) {
    // Zeroing leaves the size, the owner and every field not set below at 0.
    std::memset(st, 0, sizeof *st);
    const int node = EmulatedCamera::instance().node();
    st->st_mode = S_IFCHR | 0660;
    // The minor number is the node, e.g. node 2 gives device 81:2 and inode 1002.
    st->st_rdev = makedev(81, static_cast<unsigned>(node));
    st->st_ino = static_cast<ino_t>(1000 + node);
    st->st_nlink = 1;
    st->st_gid = 44;
    st->st_blksize = 4096;
    // Each call stamps all three times with the current time.
    clock_gettime(CLOCK_REALTIME, &st->st_mtim);
    st->st_atim = st->st_ctim = st->st_mtim;
}

// Serves both struct stat and struct stat64. It fails with ENOENT while the camera lists no name.
template <class Stat>
int statNode(Stat* st) {
    if (!present()) {
        errno = ENOENT;
        return -1;
    }
    describeNode(st);
    return 0;
}

// The requested mode is never checked: any mode succeeds while the camera lists a name.
int accessNode() {
    if (present()) return 0;
    errno = ENOENT;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The /dev listing: the real entries less the capture nodes, then the test camera's node.

struct Listing {
    // Set once the camera's own entry has been handed out for this stream, so the calls after it
    // return null.
    bool done = false;
    // Storage for the entry returned by readdir and readdir64. It has to outlive the call because
    // the caller gets only a pointer to it, so there is one per stream.
    dirent entry{};
    dirent64 entry64{};
};
std::mutex gListingsMutex;
// Holds only the streams opened on /dev; every other stream is passed through untouched.
std::map<DIR*, Listing> gListings;

// Matches "video" followed by one or more digits only, e.g. "video0" or "video12", but not "video"
// or "video-x".
bool isCaptureNodeName(const char* name) {
    if (std::strncmp(name, "video", 5) != 0 || !name[5]) return false;
    for (const char* p = name + 5; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// A stream not opened on /dev reads straight through. For a /dev stream, real entries named like
// capture nodes are skipped, and once the real stream ends, a single entry with the camera's name
// is returned, followed by null. The mutex is not held while reading real entries or asking the
// camera for its name.
template <class Entry>
Entry* listNext(DIR* dir, Entry* (*readEntry)(DIR*), Entry Listing::*slot) {
    {
        std::lock_guard<std::mutex> lock(gListingsMutex);
        if (!gListings.count(dir)) return readEntry(dir);
    }
    while (Entry* e = readEntry(dir)) {
        if (!isCaptureNodeName(e->d_name)) return e;
    }
    const std::string name = EmulatedCamera::instance().listedName();
    std::lock_guard<std::mutex> lock(gListingsMutex);
    Listing& listing = gListings[dir];
    // When the camera lists no name, the stream simply ends with no entry of its own.
    if (listing.done || name.empty()) return nullptr;
    listing.done = true;
    Entry& e = listing.*slot;
    std::memset(&e, 0, sizeof e);
    e.d_ino = 1000;
    e.d_reclen = sizeof e;
    e.d_type = DT_CHR;
    // The memset above plus a copy of at most size - 1 bytes keeps the name NUL-terminated.
    std::strncpy(e.d_name, name.c_str(), sizeof e.d_name - 1);
    return &e;
}
}  // namespace

namespace fakeCamera::real {
// The mode is always passed on; the C library reads it only with O_CREAT or O_TMPFILE.
int open(const char* path, int flags, mode_t mode) {
    static auto f = next<int (*)(const char*, int, ...)>("open");
    return f(path, flags, mode);
}
int close(int fd) {
    static auto f = next<int (*)(int)>("close");
    return f(fd);
}
int stat(const char* path, struct stat* st) {
    static auto f = next<int (*)(const char*, struct stat*)>("stat");
    return f(path, st);
}
}  // namespace fakeCamera::real

// ---------------------------------------------------------------------------------------------
// The interposed functions.

extern "C" {

// The mode is read before the path check; a camera node is opened with the flags alone.
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (isNode(path)) return openNode(flags);
    return fakeCamera::real::open(path, flags, mode);
}

// Same as open, with its own look-up of open64.
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (isNode(path)) return openNode(flags);
    static auto f = next<int (*)(const char*, int, ...)>("open64");
    return f(path, flags, mode);
}

// The fortified entry point that _FORTIFY_SOURCE builds call; it takes no mode.
int __open_2(const char* path, int flags) {
    if (isNode(path)) return openNode(flags);
    static auto f = next<int (*)(const char*, int)>("__open_2");
    return f(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (isNode(path)) return openNode(flags);
    static auto f = next<int (*)(const char*, int)>("__open64_2");
    return f(path, flags);
}

// The node check looks at the path alone and ignores dirfd, so only a path starting with
// /dev/video is caught. A name relative to a descriptor of /dev goes on to the C library.
int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (isNode(path)) return openNode(flags);
    static auto f = next<int (*)(int, const char*, int, ...)>("openat");
    return f(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (isNode(path)) return openNode(flags);
    static auto f = next<int (*)(int, const char*, int, ...)>("openat64");
    return f(dirfd, path, flags, mode);
}

int __openat_2(int dirfd, const char* path, int flags) {
    if (isNode(path)) return openNode(flags);
    static auto f = next<int (*)(int, const char*, int)>("__openat_2");
    return f(dirfd, path, flags);
}

// The camera forgets the descriptor before the number is closed through the C library. That way a
// later open that reuses the number is not taken for the camera's.
int close(int fd) {
    if (ours(fd)) {
        EmulatedCamera::instance().forget(fd);
        --gDescriptors;
    }
    return fakeCamera::real::close(fd);
}

// One pointer-sized argument is always read, the form that V4L2 requests take. For other
// descriptors it is passed on as the third argument.
int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (ours(fd)) return EmulatedCamera::instance().ioctl(fd, request, arg);
    static auto f = next<int (*)(int, unsigned long, ...)>("ioctl");
    return f(fd, request, arg);
}

// Straight to the kernel otherwise: the C library's mmap may be what a look-up of it would call.
void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) noexcept {
    if (ours(fd)) return EmulatedCamera::instance().mmap(addr, length, prot, flags, fd, offset);
    // On failure syscall() returns -1 and sets errno, and -1 cast to a pointer is MAP_FAILED, so
    // callers see the usual mmap failure.
    return reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

// Goes through mmap so that both names share the camera check.
void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset) noexcept {
    return mmap(addr, length, prot, flags, fd, offset);
}

// Only the exact spellings "/dev" and "/dev/" are filtered. Registering after the real call means
// a failed opendir leaves nothing behind, and a fresh Listing replaces any left for a reused DIR*
// address.
DIR* opendir(const char* name) {
    static auto f = next<DIR* (*)(const char*)>("opendir");
    DIR* dir = f(name);
    if (dir && (std::strcmp(name, "/dev") == 0 || std::strcmp(name, "/dev/") == 0)) {
        std::lock_guard<std::mutex> lock(gListingsMutex);
        gListings[dir] = Listing{};
    }
    return dir;
}

// readdir and readdir64 share listNext, each with its own slot, so the camera's entry has the
// layout the caller expects.
dirent* readdir(DIR* dir) {
    static auto f = next<dirent* (*)(DIR*)>("readdir");
    return listNext(dir, f, &Listing::entry);
}

dirent64* readdir64(DIR* dir) {
    static auto f = next<dirent64* (*)(DIR*)>("readdir64");
    return listNext(dir, f, &Listing::entry64);
}

// The entry is erased before the real closedir, so a DIR* address that is freed and then reused
// starts out unfiltered. Erasing a stream that was never registered does nothing.
int closedir(DIR* dir) {
    {
        std::lock_guard<std::mutex> lock(gListingsMutex);
        gListings.erase(dir);
    }
    static auto f = next<int (*)(DIR*)>("closedir");
    return f(dir);
}

int stat(const char* path, struct stat* st) noexcept {
    if (isNode(path)) return statNode(st);
    return fakeCamera::real::stat(path, st);
}

int stat64(const char* path, struct stat64* st) noexcept {
    if (isNode(path)) return statNode(st);
    static auto f = next<int (*)(const char*, struct stat64*)>("stat64");
    return f(path, st);
}

// The node is described as the device itself, never as a link.
int lstat(const char* path, struct stat* st) noexcept {
    if (isNode(path)) return statNode(st);
    static auto f = next<int (*)(const char*, struct stat*)>("lstat");
    return f(path, st);
}

int lstat64(const char* path, struct stat64* st) noexcept {
    if (isNode(path)) return statNode(st);
    static auto f = next<int (*)(const char*, struct stat64*)>("lstat64");
    return f(path, st);
}

// Unlike the path forms, there is no presence check: a camera descriptor is described even while
// the camera lists no name.
int fstat(int fd, struct stat* st) noexcept {
    if (ours(fd)) {
        describeNode(st);
        return 0;
    }
    static auto f = next<int (*)(int, struct stat*)>("fstat");
    return f(fd, st);
}

int fstat64(int fd, struct stat64* st) noexcept {
    if (ours(fd)) {
        describeNode(st);
        return 0;
    }
    static auto f = next<int (*)(int, struct stat64*)>("fstat64");
    return f(fd, st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) noexcept {
    if (isNode(path)) return statNode(st);
    // AT_EMPTY_PATH with an empty path asks about dirfd itself, so a camera descriptor is
    // recognised here as well.
    if ((flags & AT_EMPTY_PATH) && !*path && ours(dirfd)) {
        describeNode(st);
        return 0;
    }
    static auto f = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return f(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) noexcept {
    if (isNode(path)) return statNode(st);
    if ((flags & AT_EMPTY_PATH) && !*path && ours(dirfd)) {
        describeNode(st);
        return 0;
    }
    static auto f = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return f(dirfd, path, st, flags);
}

// Builds on describeNode's stat, so statx matches stat. The reply always claims STATX_BASIC_STATS
// whatever mask was asked for, with size and owner 0. As with fstat, only the path form checks
// that the camera is present. tv_nsec is below 10^9, so it fits the 32-bit field.
int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st) noexcept {
    const bool node = isNode(path);
    if (node || ((flags & AT_EMPTY_PATH) && !*path && ours(dirfd))) {
        if (node && !present()) {
            errno = ENOENT;
            return -1;
        }
        struct stat plain {};
        describeNode(&plain);
        std::memset(st, 0, sizeof *st);
        st->stx_mask = STATX_BASIC_STATS;
        st->stx_mode = static_cast<uint16_t>(plain.st_mode);
        st->stx_nlink = 1;
        st->stx_gid = plain.st_gid;
        st->stx_ino = plain.st_ino;
        st->stx_blksize = 4096;
        st->stx_rdev_major = major(plain.st_rdev);
        st->stx_rdev_minor = minor(plain.st_rdev);
        st->stx_mtime = {plain.st_mtim.tv_sec, static_cast<uint32_t>(plain.st_mtim.tv_nsec), 0};
        st->stx_atime = st->stx_ctime = st->stx_mtime;
        return 0;
    }
    static auto f = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    return f(dirfd, path, flags, mask, st);
}

int access(const char* path, int mode) noexcept {
    if (isNode(path)) return accessNode();
    static auto f = next<int (*)(const char*, int)>("access");
    return f(path, mode);
}

// For the node, mode and flags are ignored, as in access.
int faccessat(int dirfd, const char* path, int mode, int flags) noexcept {
    if (isNode(path)) return accessNode();
    static auto f = next<int (*)(int, const char*, int, int)>("faccessat");
    return f(dirfd, path, mode, flags);
}

}  // extern "C"
