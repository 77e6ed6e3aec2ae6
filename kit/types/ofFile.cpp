/*
 * Reads, writes, stamps and keeps aside files through raw POSIX calls, reporting failure as an
 * enum or false with a text or errno instead of throwing. ofReadRegularFile holds its descriptor
 * in an ofFileDescriptor, so each early return closes it. ofWriteAll, ofFolderOf and ofSyncFolder
 * are separate steps a caller combines to write and persist files. ofKeepAside gives a file a free
 * spare name by link or rename. ofStampOf and operator== compare two observations of one path. No
 * state is shared between calls.
 */
#include "ofFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

ofFileReadResult ofReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                   std::string& problem) {
    bytes.clear();
    // Only ENOENT counts as missing; a dangling symbolic link also opens with ENOENT, so it reads
    // as missing too.
    ofFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return ofFileReadResult::missing;
        problem = std::strerror(errno);
        return ofFileReadResult::unusable;
    }
    struct stat info;
    // fstat on the open descriptor checks the file actually opened, not whatever the name points
    // to a moment later.
    if (::fstat(file.get(), &info) != 0) {
        problem = std::strerror(errno);
        return ofFileReadResult::unusable;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
        return ofFileReadResult::unusable;
    }
    auto tooLarge = [&](std::size_t size) {
        bytes.clear();
        // Also frees what reserve and the appends took, so a refused file leaves no large buffer
        // behind.
        bytes.shrink_to_fit();
        problem = "larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(size) + ")";
        return ofFileReadResult::tooLarge;
    };
    // The size is checked before any read: with maxBytes 1000 and a 5000-byte file, the result is
    // tooLarge with "larger than 1000 bytes (5000)", and nothing is read.
    if (static_cast<std::size_t>(info.st_size) > maxBytes) return tooLarge(static_cast<std::size_t>(info.st_size));
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof(buffer));
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read is retried; any other error drops the partial bytes, so bytes is
            // empty on failure.
            if (errno == EINTR) continue;
            problem = std::strerror(errno);
            bytes.clear();
            return ofFileReadResult::failed;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (bytes.size() > maxBytes) return tooLarge(bytes.size());
    }
    return ofFileReadResult::read;
}

ofFileDescriptor::~ofFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// fd_ is set to -1 before closing, so the destructor never closes the number again, even when this
// close fails; the result lets a caller check the close, which the destructor ignores.
bool ofFileDescriptor::close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool ofWriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write of zero bytes would loop forever; EIO gives the caller an errno to report.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// For example "a/b/c.txt" gives "a/b".
std::string ofFolderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void ofSyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// lstat's device and inode identify the file, so an EEXIST below can tell a name holding this very
// file from a name holding another.
ofKeepResult ofKeepAside(const std::string& path, std::string& keptAs, std::string& problem) {
    keptAs.clear();
    struct stat file;
    if (::lstat(path.c_str(), &file) != 0) {
        if (errno == ENOENT) return ofKeepResult::missing;
        problem = std::strerror(errno);
        return ofKeepResult::failed;
    }
    constexpr int kNames = 1000;
    // name(0) is "<path>.damaged", name(3) is "<path>.damaged.3".
    auto name = [&path](int n) { return path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n)); };
    for (int n = 0; n < kNames; ++n) {
        keptAs = name(n);
        // Without AT_SYMLINK_FOLLOW a link at path is linked itself, never the file it names.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, keptAs.c_str(), 0) == 0) return ofKeepResult::linked;
        // EPERM: a file system without hard links, or one that allows them only to the file's owner.
        if (errno == EPERM || errno == EOPNOTSUPP) {
            // A taken name makes this rename fail with EEXIST, which the check below then handles
            // like a failed link.
            if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, keptAs.c_str(), RENAME_NOREPLACE) == 0) {
                return ofKeepResult::renamed;
            }
        }
        if (errno == EEXIST) {
            struct stat taken;
            if (::lstat(keptAs.c_str(), &taken) == 0 && taken.st_dev == file.st_dev && taken.st_ino == file.st_ino) {
                return ofKeepResult::alreadyKept;
            }
            continue;
        }
        // errno is saved before the clear and string calls. ENOENT here means path vanished after
        // the lstat.
        const int err = errno;
        keptAs.clear();
        if (err == ENOENT) return ofKeepResult::missing;
        problem = std::strerror(err);
        return ofKeepResult::failed;
    }
    keptAs.clear();
    problem = "every name from \"" + name(0) + "\" to \"" + name(kNames - 1) +
              "\" is taken; remove those of them that are no longer needed to let saves go on";
    return ofKeepResult::failed;
}

// stat follows links, so the stamp describes the file a link names; on failure all fields stay
// zero and exists false.
ofFileStamp ofStampOf(const std::string& path) {
    ofFileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp = {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    return stamp;
}

bool operator==(const ofFileStamp& a, const ofFileStamp& b) {
    auto sameTime = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    // Two missing stamps are equal and a missing one differs from any existing one; the other
    // fields count only when both exist.
    if (!a.exists || !b.exists) return a.exists == b.exists;
    return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}
