// The whole program as a user runs it: the built executable copied into a fresh folder tree
// (<root>/build/app/bin/, with its data folder at <root>/data/), started on an X server of its own
// (so that no other test's window covers it or takes its keys),
// driven with real key and mouse events through xdotool, and its window read back with XGetImage.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "glTestWindow.h"
#include "tempConfigHome.h"  // readTextFile, for the files the program writes

class AppProcess {
public:
    // The program itself.
    AppProcess();
    // Another program built on the kit, run the same way (from <root>/build/app/bin/).
    explicit AppProcess(const std::string& executable);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    const std::string& root() const { return root_; }
    std::string dataDir() const { return root_ + "/data"; }
    std::string configPath() const { return dataDir() + "/config.xml"; }

    // A variable set in the program's environment at the next start, over what the harness sets.
    void setEnvironment(const std::string& name, const std::string& value);
    // Starts the program and waits until its window is mapped and has drawn; false on failure.
    bool start(const std::vector<std::string>& args = {});
    bool running();
    // Waits for the program to end; its exit status, or -1 if it did not end in time or was killed.
    int waitExit(int timeoutMs = 60000);

    // What the program wrote to its standard output and error so far (its log lines among them);
    // printed as the harness ends when the test failed.
    std::string output() const;
    std::string outputPath() const { return root_ + "/output.txt"; }
    // The moment just before a request left for the program, for times measured from it: from
    // after the call they would leave out the sender's own start and connection.
    using SentAt = std::chrono::steady_clock::time_point;

    // Asks the program to close its window, as a window manager's close box does.
    SentAt closeWindow();

    // Keys by X keysym name ("a", "Escape", "Next"), sent as real presses to the focused window.
    SentAt key(const std::string& keysym);
    void mouseMove(int x, int y);
    void mouseDown(int button = 1);
    void mouseUp(int button = 1);
    // Gives the program time to handle what was sent and draw again.
    void settle(int ms = 300);
    // Polls until cond holds; false if it never did in time. The limit only bounds a hang: a
    // sanitized build on a machine loaded 3 x its cores may take several seconds.
    bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 30000);

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry geometry();
    // The window's pixels, row by row from the top, RGB.
    std::vector<Rgb> screenshot(int& width, int& height);

private:
    SentAt xdotool(const std::vector<std::string>& args);

    bool startServer();

    std::string root_;
    std::string executable_;
    std::string display_;
    std::vector<std::pair<std::string, std::string>> environment_;
    pid_t server_ = -1;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    int status_ = -1;
};
