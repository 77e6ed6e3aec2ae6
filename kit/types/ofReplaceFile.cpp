#include "ofReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "ofFile.h"

namespace {

const char* const kTemporaryMark = ".tmp";

std::string lastError() { return std::strerror(errno); }

// The name the file really has: a symbolic link is followed. A link whose target does not exist
// yet gives that target, a relative one read from the link's folder, with its folder resolved as
// realpath does. Where that target is a link again (one that leads nowhere) or its folder does not
// exist, the name is empty: nothing is written through the link. Any other name that does not
// resolve (no such file yet) is used as it is.
std::string resolvedTarget(const std::string& path) {
    auto real = [](const std::string& name) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr), &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    };
    std::string target = real(path);
    if (!target.empty()) return target;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return "";
    link.resize(static_cast<std::size_t>(length));
    if (link[0] != '/') link = ofFolderOf(path) + "/" + link;
    const std::string folder = real(ofFolderOf(link));
    if (folder.empty()) return "";
    target = (folder == "/" ? "" : folder) + link.substr(link.rfind('/'));
    if (::lstat(target.c_str(), &info) == 0) return "";
    return target;
}

std::string temporaryName(const std::string& target, pid_t pid, int attempt) {
    return target + kTemporaryMark + std::to_string(pid) + "-" + std::to_string(attempt);
}

// A new file beside target, created exclusively so that no other file is ever overwritten and no
// link planted at the name is followed.
int createTemporary(const std::string& target, mode_t mode, std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = temporaryName(target, ::getpid(), attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the temporary file the owner, group and permissions of the file it replaces. False when
// the owner cannot be kept (only the superuser may give a file away).
bool takeOver(int fd, const struct stat& old) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Overwrites target with bytes in the file itself, which keeps its owner, group and permissions;
// why says why it is not replaced. A file with other names (hard links, a copy kept by an earlier
// run among them) is not written: they would all change. Room for the whole text is taken first,
// so that a full disk fails before the old text is touched.
bool writeInPlace(const std::string& target, const std::string& bytes, const std::string& why,
                  ofReplaceOutcome& outcome) {
    ofFileDescriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        outcome.problem = lastError();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        outcome.problem = "not a regular file";
        return false;
    }
    if (info.st_nlink > 1) {
        outcome.problem = why + ", and it is not written in place: the file has " + std::to_string(info.st_nlink) +
                          " names (hard links), which writing it would all change";
        return false;
    }
    int reserved = bytes.empty() ? 0 : ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
    if (reserved == ENOSPC || reserved == EFBIG) {
        outcome.problem = std::strerror(reserved);
        return false;
    }
    if (!ofWriteAll(file.get(), bytes) || ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(file.get()) != 0 || !file.close()) {
        outcome.problem = lastError();
        return false;
    }
    outcome.inPlace = why;
    return true;
}

// The process id in name when it is temporaryName(base, pid, n) for some pid and n; 0 otherwise.
pid_t temporaryOwner(const std::string& name, const std::string& base) {
    const std::string prefix = base + kTemporaryMark;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    std::string::size_type dash = rest.find('-');
    auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
    long long pid = std::stoll(rest.substr(0, dash));
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

bool ofReplaceFile(const std::string& path, const std::string& bytes, const ofReplaceOptions& options,
                   ofReplaceOutcome& outcome) {
    outcome = {};
    const std::string target = resolvedTarget(path);
    if (target.empty()) {
        outcome.problem = "a symbolic link to a link that leads nowhere, or into a folder that does not exist";
        return false;
    }
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        outcome.problem = "not a regular file";
        return false;
    }
    // A file its owner made read-only is not replaced, as it could not be written in place either.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        outcome.problem = lastError();
        return false;
    }
    // A kept file is never written in place: the copy is the same file under a second name.
    bool inPlace = exists && !options.keepOld;
    // Where the file was renamed aside, it goes back under its name if the save fails.
    std::string renamedFrom;
    if (exists && options.keepOld) {
        // Kept beside the file itself; under the name the caller knows, unless that is a link.
        struct stat name;
        const bool link = ::lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode);
        const std::string keptFrom = link ? target : path;
        const ofKeepResult kept = ofKeepAside(keptFrom, outcome.keptAs, outcome.problem);
        if (kept == ofKeepResult::failed) {
            outcome.problem = "it could not be read before and cannot be kept aside: " + outcome.problem;
            return false;
        }
        if (kept == ofKeepResult::alreadyKept) outcome.keptAs.clear();
        if (kept == ofKeepResult::renamed) renamedFrom = keptFrom;
    }
    std::string temporary;
    auto fail = [&](const std::string& why) {
        outcome.problem = why;
        if (!temporary.empty()) ::unlink(temporary.c_str());
        if (renamedFrom.empty()) return false;
        if (::renameat2(AT_FDCWD, outcome.keptAs.c_str(), AT_FDCWD, renamedFrom.c_str(), RENAME_NOREPLACE) == 0) {
            outcome.problem += "; the old file is back under its name";
            outcome.keptAs.clear();
        } else {
            outcome.problem += "; the old file cannot be put back under its name (" + lastError() + ")";
        }
        return false;
    };
    ofFileDescriptor file(createTemporary(target, options.newFileMode, temporary));
    if (file.get() < 0) {
        const int err = errno;
        temporary.clear();
        // A folder that belongs to someone else may still hold a file this user may write.
        if (inPlace && (err == EACCES || err == EPERM)) {
            return writeInPlace(target, bytes, "its folder takes no new file (" + std::string(std::strerror(err)) + ")",
                                outcome);
        }
        return fail(std::strerror(err));
    }
    if (exists && !takeOver(file.get(), old)) {
        if (!inPlace) return fail("the old file was kept aside, and a new one cannot be given its owner");
        ::unlink(temporary.c_str());
        return writeInPlace(target, bytes, "a new file cannot be given its owner", outcome);
    }
    if (!ofWriteAll(file.get(), bytes)) return fail(lastError());
    if (::fsync(file.get()) != 0) return fail(lastError());
    if (!file.close()) return fail(lastError());
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(lastError());
    ofSyncFolder(ofFolderOf(target));
    return true;
}

void ofRemoveStaleTemporaries(const std::string& path) {
    const std::string target = resolvedTarget(path);
    if (target.empty()) return;
    const std::string folder = ofFolderOf(target);
    const std::string base = target.substr(folder == "." ? 0 : target.rfind('/') + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t owner = temporaryOwner(entry->d_name, base);
        // Only a process that is gone: one that runs (as any user) may still be saving.
        if (owner == 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        const std::string name = folder + "/" + entry->d_name;
        struct stat info;
        if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(name.c_str());
    }
}
