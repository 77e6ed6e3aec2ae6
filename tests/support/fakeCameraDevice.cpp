/*
 * Runs the test side of the fake camera: a temporary control folder whose path reaches the program
 * through environment(), and a faults file in it that is rewritten from the object's fields after
 * every switch. The logs read back by controlSets() and callsAfterUnplug() sit in the same folder
 * and are split into lines. Every switch first changes a field and then calls writeFaults(), so
 * the file always holds the whole current state, never a change. The destructor removes the folder
 * and everything in it.
 */
#include "fakeCameraDevice.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "sanitizerPreload.h"
#include "tempConfigHome.h"

namespace fs = std::filesystem;


FakeCameraDevice::FakeCameraDevice() : FakeCameraDevice(Options{}) {}

// mkdtemp replaces the XXXXXX of tmpl in place, and dir_ copies it before tmpl goes out of scope.
// The faults file is written at once, so it exists from the start; with every switch off it is
// empty.
FakeCameraDevice::FakeCameraDevice(Options options) : options_(std::move(options)), node_(options_.node) {
    char tmpl[] = "/tmp/fakeCameraXXXXXX";
    dir_ = mkdtemp(tmpl);
    writeFaults();
}

FakeCameraDevice::~FakeCameraDevice() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string FakeCameraDevice::devicePath() const { return "/dev/video" + std::to_string(node_); }

// The sanitizer runtime is put first, as in "libasan.so:<library>". FAKE_CAMERA_NODE always
// carries the node from the options, not node_; a later move reaches the camera only through the
// "node N" line of the faults file.
std::vector<std::pair<std::string, std::string>> FakeCameraDevice::environment() const {
    std::string preload = FAKE_CAMERA_LIBRARY;
    const std::string first = sanitizerPreload();
    if (!first.empty()) preload = first + ":" + preload;
    std::vector<std::pair<std::string, std::string>> env{
        {"LD_PRELOAD", preload},
        {"FAKE_CAMERA_CONTROL", dir_},
        {"FAKE_CAMERA_NODE", std::to_string(options_.node)},
        {"FAKE_CAMERA_CARD", options_.card},
        {"FAKE_CAMERA_INPUT", options_.input},
        {"FAKE_CAMERA_BUS_INFO", options_.busInfo},
    };
    if (options_.debug) env.emplace_back("FAKE_CAMERA_DEBUG", "1");
    return env;
}

// The unset comes first so that a debug setting already in this process does not survive when
// options_.debug is off.
void FakeCameraDevice::exportEnvironment() const {
    unsetenv("FAKE_CAMERA_DEBUG");
    for (const auto& [name, value] : environment()) setenv(name.c_str(), value.c_str(), 1);
}

void FakeCameraDevice::stall(bool on) {
    stalled_ = on;
    writeFaults();
}

void FakeCameraDevice::unplug() {
    unplugged_ = true;
    writeFaults();
}

// With the default of -1 the camera comes back at the node it had.
void FakeCameraDevice::plugIn(int node) {
    unplugged_ = false;
    if (node >= 0) node_ = node;
    writeFaults();
}

void FakeCameraDevice::offerOnly640x480(bool on) {
    only640x480_ = on;
    writeFaults();
}

namespace {
void setMember(std::set<std::string>& names, const std::string& name, bool on) {
    if (on) {
        names.insert(name);
    } else {
        names.erase(name);
    }
}
}  // namespace

void FakeCameraDevice::refuseControl(const std::string& name, bool on) {
    setMember(refused_, name, on);
    writeFaults();
}

void FakeCameraDevice::refuseControlOnce(const std::string& name, bool on) {
    setMember(refusedOnce_, name, on);
    writeFaults();
}

// One line for each switch that is on, e.g. a stall plus a refused Gain gives "stall\nrefuse
// Gain\n". The node line appears only when node_ differs from the starting node.
void FakeCameraDevice::writeFaults() const {
    std::ostringstream text;
    if (stalled_) text << "stall\n";
    if (unplugged_) text << "unplug\n";
    if (only640x480_) text << "only-640x480\n";
    if (node_ != options_.node) text << "node " << node_ << "\n";
    for (const std::string& name : refused_) text << "refuse " << name << "\n";
    for (const std::string& name : refusedOnce_) text << "refuse-once " << name << "\n";
    // A new file put in place whole: the camera never reads half of one.
    const std::string path = dir_ + "/faults";
    writeTextFile(path + ".new", text.str());
    // The rename replaces the old file in one step.
    fs::rename(path + ".new", path);
}

namespace {
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(path));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
}  // namespace

std::vector<std::string> FakeCameraDevice::controlSets() const { return readLines(dir_ + "/controls.log"); }

std::vector<std::string> FakeCameraDevice::callsAfterUnplug() const { return readLines(dir_ + "/unplugged.log"); }

// Errors are ignored, so clearing when no log exists does nothing.
void FakeCameraDevice::clearControlSets() const {
    std::error_code ec;
    fs::remove(dir_ + "/controls.log", ec);
}
