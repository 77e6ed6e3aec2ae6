#include "ofxXmlSettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Closes the descriptor when the scope ends, unless it was closed (and checked) already.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string lastError() { return std::strerror(errno); }

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The name the file really has: a symbolic link is followed. A name that does not resolve (no
// such file yet) is used as it is.
std::string resolvedTarget(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside target, created exclusively so that no other file is ever overwritten.
int createTemporary(const std::string& target, std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The rename is only durable once the folder's entry is on the disk; a failure here loses
// nothing that is not already safe, so it is not reported.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

ofxXmlReadResult ofxXmlReadFile(const std::string& path, std::string& bytes, std::string& problem) {
    bytes.clear();
    // Non-blocking, so that opening a named pipe or a device cannot hang the program.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return ofxXmlReadResult::missing;
        problem = lastError();
        return ofxXmlReadResult::unusable;
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0) {
        problem = lastError();
        return ofxXmlReadResult::unusable;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
        return ofxXmlReadResult::unusable;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof(buffer));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = lastError();
            bytes.clear();
            return ofxXmlReadResult::failed;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return ofxXmlReadResult::read;
}

bool ofxXmlReplaceFile(const std::string& path, const std::string& bytes, std::string& problem) {
    const std::string target = resolvedTarget(path);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        problem = "not a regular file";
        return false;
    }
    // A file its owner made read-only is not replaced, as it could not be written in place either.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        problem = lastError();
        return false;
    }
    std::string temporary;
    FileDescriptor file(createTemporary(target, temporary));
    if (file.get() < 0) {
        problem = lastError();
        return false;
    }
    auto fail = [&](const std::string& why) {
        problem = why;
        ::unlink(temporary.c_str());
        return false;
    };
    if (exists && ::fchmod(file.get(), old.st_mode & 07777) != 0) return fail(lastError());
    if (!writeAll(file.get(), bytes)) return fail(lastError());
    if (::fsync(file.get()) != 0) return fail(lastError());
    if (!file.close()) return fail(lastError());
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(lastError());
    syncFolder(folderOf(target));
    return true;
}
