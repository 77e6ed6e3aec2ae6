#include "sanitizerPreload.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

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
