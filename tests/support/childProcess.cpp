/*
 * Runs a function in a forked child under an alarm and passes the text it returns back through a
 * pipe. When the child is killed or fails, the result reports how the child ended instead. As
 * root, the child can first drop to the nobody user and group, and childUid and childGid name the
 * ids that child will have.
 */
#include "childProcess.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;

std::string becomeUnprivileged() {
    if (::geteuid() != 0) return "";
    // Supplementary groups and the gid are dropped before the uid, because once the uid is no
    // longer root, setgroups and setgid would be refused.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        return "cannot become an ordinary user";
    }
    return "";
}
}  // namespace

uid_t childUid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }
gid_t childGid() { return ::geteuid() == 0 ? kNobody : ::getegid(); }

std::string runInChild(const std::function<std::string()>& body, bool unprivileged, int timeoutSeconds) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(static_cast<unsigned>(timeoutSeconds));
        // A failed drop to nobody becomes the report, and body never runs.
        std::string report = unprivileged ? becomeUnprivileged() : "";
        if (report.empty()) report = body();
        ssize_t written = ::write(channel[1], report.data(), report.size());
        // A short write exits with 1, so the parent does not take a truncated report for the whole
        // one.
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    // Reads until end of file, which comes when the child's write end closes at its exit; the
    // parent closed its own copy first, or the read would never end.
    std::string report;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        // SIGALRM's default action ends the child, so dying of it means the alarm set before body
        // ran out.
        return WTERMSIG(status) == SIGALRM ? "the child took longer than " + std::to_string(timeoutSeconds) + " s"
                                           : "the child died of signal " + std::to_string(WTERMSIG(status));
    }
    // A nonzero exit status carries whatever part of the report arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + report;
    return report;
}
