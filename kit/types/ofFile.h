// Small pieces of careful file handling that the settings addon and the preferences share: a
// whole-file read that can neither hang nor take the machine's memory, a descriptor that closes
// itself, a write that goes on after partial writes, the folder sync that makes a rename last, and
// the keeping aside of a file that could not be read before a save replaces it, and the stamp that
// tells whether a file changed since it was read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>

enum class ofFileReadResult {
    read,      // bytes hold the whole file (possibly empty)
    missing,   // no file of that name
    unusable,  // it exists but cannot be opened (no permission, a loop of links), or is not a regular file
    tooLarge,  // a regular file larger than the limit; nothing of it was read
    failed,    // opened, but reading it failed
};

// Reads the whole of the regular file at path, if it holds at most maxBytes. It is opened without
// blocking, so a named pipe or a device in its place cannot hold the program. On anything but
// `read`, bytes is empty and problem says why.
ofFileReadResult ofReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                                   std::string& problem);

// Closes the descriptor when the scope ends, unless it was closed (and checked) already.
class ofFileDescriptor {
public:
    explicit ofFileDescriptor(int fd) : fd_(fd) {}
    ofFileDescriptor(const ofFileDescriptor&) = delete;
    ofFileDescriptor& operator=(const ofFileDescriptor&) = delete;
    ~ofFileDescriptor();
    int get() const { return fd_; }
    bool close();

private:
    int fd_;
};

// Writes all of bytes, going on after partial writes and interruptions; false with errno set.
bool ofWriteAll(int fd, const std::string& bytes);

// The folder part of path ("." for a bare name, "/" for a file at the root).
std::string ofFolderOf(const std::string& path);

// Flushes the folder's entries to the disk, so that a rename in it survives a crash. A failure
// loses nothing that is not already safe, so it is not reported.
void ofSyncFolder(const std::string& folder);

// Keeps the file at path under a name of its own before a save replaces it: the first free one of
// <path>.damaged, <path>.damaged.1, ... <path>.damaged.999, in its folder. The name is given as a
// second hard link, so that the file stays at path, whole, until the save's rename replaces it; on
// a file system without hard links the file is renamed instead. Neither replaces an existing name
// (a link planted there included) nor follows a link at path: a link there is kept itself. A file
// that one of those names holds already (the same file, kept by a save that then failed) is not
// kept twice.
enum class ofKeepResult {
    linked,       // keptAs is a second name of the file, which is still at path too
    renamed,      // the file is at keptAs only
    alreadyKept,  // keptAs was a second name of the file already
    missing,      // no file at path: nothing to keep
    failed,       // nothing was kept; problem says why
};
ofKeepResult ofKeepAside(const std::string& path, std::string& keptAs, std::string& problem);

// What tells one state of the file at a path from another: whether it is there, which file it is,
// its size and its times. A save renames a new file over the old, so the file's identity tells a
// save apart even within one tick of the file times.
struct ofFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};
ofFileStamp ofStampOf(const std::string& path);
bool operator==(const ofFileStamp& a, const ofFileStamp& b);
inline bool operator!=(const ofFileStamp& a, const ofFileStamp& b) { return !(a == b); }
