#include "appProcess.h"

// Before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "sanitizerPreload.h"

namespace fs = std::filesystem;

namespace {
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

// The server is the program's own, so its one mapped top-level window is the program's.
unsigned long findWindow(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return 0;
    unsigned long found = 0;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.width > 1) {
                found = children[i];
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(dpy);
    return found;
}

// The process that holds display n, from the X server's lock file.
pid_t lockOwner(int n) {
    FILE* f = std::fopen(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), "r");
    if (!f) return -1;
    long pid = -1;
    if (std::fscanf(f, "%ld", &pid) != 1) pid = -1;
    std::fclose(f);
    return static_cast<pid_t>(pid);
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

AppProcess::AppProcess() : AppProcess(TRACKER_APP) {}

AppProcess::AppProcess(const std::string& executable) {
    char tmpl[] = "/tmp/trackerAppXXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ + "/build/app/bin");
    fs::create_directories(dataDir());
    executable_ = root_ + "/build/app/bin/" + fs::path(executable).filename().string();
    fs::copy_file(executable, executable_);
    fs::permissions(executable_, fs::perms::owner_all);
}

AppProcess::~AppProcess() {
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pid_ > 0 && ::testing::Test::HasFailure()) {
        // Without the marker's console message, which runs together by the thousand; the end counts.
        const std::string all = output(), message = "hai un blob dentro desta linea";
        std::string out;
        for (size_t from = 0, at; from < all.size(); from = at + message.size()) {
            at = std::min(all.find(message, from), all.size());
            out.append(all, from, at - from);
        }
        constexpr size_t kShown = 8000;
        if (out.size() > kShown) out = "...\n" + out.substr(out.size() - kShown);
        std::cerr << "The program's output:\n" << out << std::endl;
    }
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

bool AppProcess::startServer() {
    // A display number of this process's own (servers that pick a free one at the same moment can
    // race for it); a number already taken makes the server exit, and the next is tried.
    int base = 100 + static_cast<int>(getpid() % 4000) * 5;
    for (int n = base; n < base + 5; ++n) {
        display_ = ":" + std::to_string(n);
        server_ = fork();
        if (server_ == 0) {
            // Neither the server nor the program outlives a test that dies.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (server_ < 0) return false;
        // Up to 20 s: the limit only bounds a server that never comes up (a busy machine is slow).
        for (int i = 0; i < 400; ++i) {
            if (waitpid(server_, nullptr, WNOHANG) == server_) break;
            // Ours only when its lock names our server: another may hold the number already.
            if (lockOwner(n) != server_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            if (Display* dpy = XOpenDisplay(display_.c_str())) {
                XCloseDisplay(dpy);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
        server_ = -1;
    }
    return false;
}

bool AppProcess::start(const std::vector<std::string>& args) {
    if (!startServer()) return false;
    const std::string& exe = executable_;
    // Found before the fork: finding it may start a process of its own.
    const std::string preload = sanitizerPreload();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Run from elsewhere: the program must find its data folder from its own location.
        if (chdir("/") != 0) _exit(126);
        setenv("DISPLAY", display_.c_str(), 1);
        // The software renderer would otherwise start a thread per core for a 1024 x 768 window.
        setenv("LP_NUM_THREADS", "2", 1);
        if (!preload.empty()) setenv("LD_PRELOAD", preload.c_str(), 1);
        for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
        int out = open(outputPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (pid_ < 0) return false;
    if (!waitUntil([this] { return (window_ = findWindow(display_)) != 0; }, 60000)) return false;
    // Real key presses go to the window under the pointer when no window manager runs.
    Geometry g = geometry();
    xdotool({"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height - 5)});
    // Ready once the first frame is on the screen: the program always draws its value lines.
    return waitUntil([this] {
        int w = 0, h = 0;
        for (const Rgb& p : screenshot(w, h))
            if (p != Rgb{0, 0, 0}) return true;
        return false;
    }, 60000) && running();
}

void AppProcess::setEnvironment(const std::string& name, const std::string& value) {
    environment_.emplace_back(name, value);
}

std::string AppProcess::output() const { return readTextFile(outputPath()); }

AppProcess::SentAt AppProcess::closeWindow() {
    // Before the connection, as for a key: the request's way to the program counts.
    const SentAt sent = std::chrono::steady_clock::now();
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!dpy) return sent;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window_, False, NoEventMask, &event);
    XCloseDisplay(dpy);
    return sent;
}

bool AppProcess::waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end || !running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool AppProcess::running() {
    if (pid_ <= 0) return false;
    if (status_ != -1) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return false;
}

int AppProcess::waitExit(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_ >= 1000 ? -1 : status_;
}

AppProcess::SentAt AppProcess::xdotool(const std::vector<std::string>& args) {
    std::string cmd = "DISPLAY=" + display_ + " xdotool";
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " 2>/dev/null";
    const SentAt sent = std::chrono::steady_clock::now();
    run(cmd);
    return sent;
}

AppProcess::SentAt AppProcess::key(const std::string& keysym) { return xdotool({"key", keysym}); }

void AppProcess::mouseMove(int x, int y) {
    xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(x), std::to_string(y)});
}

void AppProcess::mouseDown(int button) { xdotool({"mousedown", std::to_string(button)}); }
void AppProcess::mouseUp(int button) { xdotool({"mouseup", std::to_string(button)}); }

void AppProcess::settle(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

AppProcess::Geometry AppProcess::geometry() {
    Geometry g;
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!dpy) return g;
    XWindowAttributes attrs;
    if (XGetWindowAttributes(dpy, window_, &attrs)) {
        Window child;
        XTranslateCoordinates(dpy, window_, DefaultRootWindow(dpy), 0, 0, &g.x, &g.y, &child);
        g.width = attrs.width;
        g.height = attrs.height;
    }
    XCloseDisplay(dpy);
    return g;
}

std::vector<Rgb> AppProcess::screenshot(int& width, int& height) {
    Geometry g = geometry();
    width = g.width;
    height = g.height;
    std::vector<Rgb> pixels(static_cast<size_t>(width) * height, Rgb{0, 0, 0});
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!dpy) return pixels;
    // Read the screen under the window (the GL window's own visual may differ from the screen's),
    // only where the window lies on it: without a window manager it may start off the edge.
    int x0 = std::max(g.x, 0), y0 = std::max(g.y, 0);
    int x1 = std::min(g.x + g.width, DisplayWidth(dpy, DefaultScreen(dpy)));
    int y1 = std::min(g.y + g.height, DisplayHeight(dpy, DefaultScreen(dpy)));
    XImage* img = x1 > x0 && y1 > y0 ? XGetImage(dpy, DefaultRootWindow(dpy), x0, y0, static_cast<unsigned>(x1 - x0),
                                                 static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap)
                                     : nullptr;
    if (img) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                unsigned long p = XGetPixel(img, x - x0, y - y0);
                pixels[static_cast<size_t>(y - g.y) * width + (x - g.x)] =
                    Rgb{static_cast<uint8_t>((p >> 16) & 0xFF), static_cast<uint8_t>((p >> 8) & 0xFF),
                        static_cast<uint8_t>(p & 0xFF)};
            }
        XDestroyImage(img);
    }
    XCloseDisplay(dpy);
    return pixels;
}
