#include "sanitizerPreload.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
// The path of the first loaded library whose path holds fragment; "" when none does.
std::string loadedLibrary(const char* fragment) {
    struct Search {
        const char* fragment;
        std::string path;
    } search{fragment, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->fragment)) {
                s->path = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &search);
    return search.path;
}

// The LLVM library that the GL driver of the display loads, found in a child that loads the driver
// and ends at once, so that this process keeps no driver of its own. "" when there is none.
std::string rendererLlvm() {
    std::string path = loadedLibrary("/libLLVM");
    if (!path.empty()) return path;
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (Display* dpy = XOpenDisplay(nullptr)) {
            int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
            // Choosing a visual starts the display's GLX screen, which loads the driver.
            if (glXChooseVisual(dpy, DefaultScreen(dpy), attributes) != nullptr) {
                std::string found = loadedLibrary("/libLLVM");
                if (write(fds[1], found.data(), found.size()) < 0) _exit(1);
            }
        }
        // No exit handlers: the child's leak check would meet the very fault this avoids.
        _exit(0);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) path.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return path;
}
}  // namespace

std::string sanitizerPreload() {
    static const std::string preload = [] {
        std::string runtime = loadedLibrary("/libasan.so");
        if (runtime.empty()) return runtime;
        std::string llvm = rendererLlvm();
        return llvm.empty() ? runtime : runtime + ":" + llvm;
    }();
    return preload;
}

namespace {
// Sets LD_PRELOAD to what the mark holds: "-" for none, "+" followed by the list otherwise.
void restorePreload(const std::string& mark) {
    if (mark.empty() || mark[0] != '+') unsetenv("LD_PRELOAD");
    else setenv("LD_PRELOAD", mark.c_str() + 1, 1);
}
}  // namespace

void restartWithSanitizerPreload(char** argv) {
    // The restarted process finds its former LD_PRELOAD here and puts it back, so that the X servers
    // and tools the tests start do not inherit the sanitizer's runtime. The mark also stops a second
    // start should the loader refuse the preload.
    static const char markName[] = "TRACKER_TEST_PRELOADED";
    if (const char* mark = std::getenv(markName)) {
        restorePreload(mark);
        unsetenv(markName);
        return;
    }
    if (std::getenv("DISPLAY") == nullptr) return;
    if (loadedLibrary("/libasan.so").empty() || !loadedLibrary("/libLLVM").empty()) return;
    const std::string preload = sanitizerPreload();
    if (preload.find(':') == std::string::npos) return;  // the renderer loads no LLVM
    const char* before = std::getenv("LD_PRELOAD");
    const std::string mark = before ? std::string("+") + before : "-";
    setenv("LD_PRELOAD", (before ? preload + ":" + before : preload).c_str(), 1);
    setenv(markName, mark.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Could not start again: go on as before, without the preload.
    restorePreload(mark);
    unsetenv(markName);
}
