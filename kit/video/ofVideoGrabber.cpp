#include "ofVideoGrabber.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "ofAppRunner.h"
#include "ofLog.h"
#include "ofPreferences.h"
#include "ofV4L2Camera.h"
#include "ofVideoSettingsDialog.h"

namespace {
// Every grabber there is, so that the kit's exit handler can close their cameras. Never destroyed:
// a grabber may outlive the static objects made after it.
std::set<ofVideoGrabber*>& grabbers() {
    static auto* all = new std::set<ofVideoGrabber*>;
    return *all;
}

// Stored settings: "id=value" pairs separated by blanks, in the camera's own control order.
std::string encodeSettings(const std::vector<ofVideoControl>& controls) {
    std::ostringstream out;
    for (size_t i = 0; i < controls.size(); ++i) out << (i ? " " : "") << controls[i].id << "=" << controls[i].value;
    return out.str();
}

// Once for all grabbers, when the first camera opens: the kit's exit handler closes every camera.
void closeAllAtExit() {
    static const bool registered = [] {
        ofAddExitHook(ofCloseAllVideoGrabbers);
        return true;
    }();
    (void)registered;
}

bool decodeSettings(const std::string& text, std::vector<std::pair<int, int>>& settings) {
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        std::istringstream item(pair);
        int id = 0, value = 0;
        char equals = 0;
        if (!(item >> id >> equals >> value) || equals != '=' || item.peek() != EOF) return false;
        settings.emplace_back(id, value);
    }
    return true;
}
}  // namespace

void ofCloseAllVideoGrabbers() {
    for (ofVideoGrabber* g : grabbers()) g->close();
}

ofVideoGrabber::ofVideoGrabber() : runModal_([](ofModalLoop& loop) { return ofRunModal(loop); }) {
    grabbers().insert(this);
}

ofVideoGrabber::~ofVideoGrabber() {
    close();
    grabbers().erase(this);
}

void ofVideoGrabber::setBackend(std::unique_ptr<ofVideoBackend> backend) {
    close();
    backend_ = std::move(backend);
}

void ofVideoGrabber::setModalRunner(ModalRunner runner) { runModal_ = std::move(runner); }

bool ofVideoGrabber::initGrabber(int w, int h, bool useTexture) {
    // The grabber has no drawing of its own; the images that show its frames bring their textures.
    (void)useTexture;
    close();
    width_ = w;
    height_ = h;
    if (!backend_) backend_ = std::make_unique<ofV4L2Camera>();

    std::vector<ofVideoDevice> devices = backend_->listDevices();
    if (devices.empty()) {
        ofLogError() << "ofVideoGrabber: no capture device found";
        return false;
    }
    for (const ofVideoDevice& d : devices) {
        ofLogNotice() << "ofVideoGrabber: device " << d.id << ": " << d.deviceName << " - " << d.inputName << " ("
                      << d.path << ")";
    }
    for (const ofVideoDevice& d : devices) {
        if (backend_->open(d, w, h)) {
            closeAllAtExit();
            device_ = d;
            open_ = true;
            lost_ = false;
            pixels_.assign(static_cast<size_t>(w) * h * 3, 0);
            ofLogNotice() << "ofVideoGrabber: opened device " << d.id << " at " << w << " x " << h;
            applySettingsOnArrival();
            return true;
        }
        ofLogWarning() << "ofVideoGrabber: device " << d.id << " (" << d.deviceName << ") cannot be opened at " << w
                       << " x " << h;
    }
    ofLogError() << "ofVideoGrabber: no capture device could be opened at " << w << " x " << h;
    return false;
}

void ofVideoGrabber::update() {
    frameNew_ = false;
    if (!open_) return;
    frameNew_ = backend_->poll(pixels_.data(), width_, height_);
    if (!lost_) {
        if (!backend_->isLost()) return;
        lost_ = true;
        ofLogError() << "ofVideoGrabber: the camera " << device_.deviceName << " (" << device_.path
                     << ") stopped delivering frames; keeping its last frame and looking for the camera again";
    } else if (backend_->takeFoundAgain(device_)) {
        lost_ = false;
        ofLogNotice() << "ofVideoGrabber: the camera " << device_.deviceName << " (" << device_.path
                      << ") delivers frames again";
        applySettingsOnArrival();
    }
}

unsigned char* ofVideoGrabber::getPixels() { return open_ ? pixels_.data() : nullptr; }

bool ofVideoGrabber::isFrameNew() const { return frameNew_; }

std::string ofVideoGrabber::getSettingsKey() const {
    if (!open_) return "";
    return "ofVideoSettings-" + device_.deviceName + "-" + device_.inputName;
}

void ofVideoGrabber::applySettingsOnArrival() {
    ofPreferences prefs;
    // A damaged file was reported by load; its sound lines, this camera's among them, still count.
    prefs.load();
    bool answers = setControls(restoreOnReturn_, "value", " that it held before the cancelled settings dialog");
    if (answers) {
        restoreOnReturn_.clear();
        answers = applyStoredSettings(prefs);
    }
    if (!answers) {
        ofLogWarning() << "ofVideoGrabber: the camera " << device_.deviceName << " (" << device_.path
                       << ") does not answer; its settings are not applied";
    }
}

bool ofVideoGrabber::applyStoredSettings(const ofPreferences& prefs) {
    const std::string key = getSettingsKey();
    if (!prefs.has(key)) return true;
    ControlValues settings;
    if (!decodeSettings(prefs.get(key), settings)) {
        ofLogError() << "ofVideoGrabber: the stored settings \"" << key << "\" are damaged; ignored";
        return true;
    }
    return setControls(settings, "stored value", "");
}

bool ofVideoGrabber::setControls(const ControlValues& values, const char* what, const char* tail) {
    // A control can refuse a value until another one is set (manual exposure needs auto exposure
    // off), so refused values get a second turn once all others are in place.
    ControlValues refused;
    for (const auto& [id, value] : values) {
        if (!backend_->setControl(id, value)) refused.emplace_back(id, value);
    }
    ControlValues refusedTwice;
    for (const auto& [id, value] : refused) {
        if (!backend_->setControl(id, value)) refusedTwice.emplace_back(id, value);
    }
    if (refusedTwice.empty()) return true;
    // A camera that is going refuses everything; its controls cannot be queried either.
    const std::vector<ofVideoControl> held = backend_->listControls();
    if (held.empty() || backend_->isLost()) return false;
    // An inactive control (the white balance temperature while the white balance is automatic)
    // refuses every set, even of the value it holds; only a value the camera does not hold is lost.
    for (const auto& [id, value] : refusedTwice) {
        auto c = std::find_if(held.begin(), held.end(), [id = id](const ofVideoControl& h) { return h.id == id; });
        if (c != held.end() && c->value == value) continue;
        ofLogWarning() << "ofVideoGrabber: the camera refuses the " << what << " " << value << " of control " << id
                       << tail;
    }
    return true;
}

void ofVideoGrabber::videoSettings() {
    if (!open_) {
        ofLogError() << "ofVideoGrabber: no camera is open; no camera settings to show";
        return;
    }
    if (lost_ || !backend_->pause()) {
        ofLogError() << "ofVideoGrabber: the camera " << device_.deviceName << " cannot be paused; no settings dialog";
        return;
    }
    // Read once for the dialog, so that each problem of the file is told once by this load and once
    // by the confirm's save.
    ofPreferences prefs;
    prefs.load();
    std::vector<ofVideoControl> controls;
    if (!applyStoredSettings(prefs) || (controls = backend_->listControls()).empty()) {
        ofLogError() << "ofVideoGrabber: the controls of the camera " << device_.deviceName
                     << " cannot be queried; no settings dialog";
        resumeCapture();
        return;
    }
    ofVideoSettingsDialog dialog(device_.deviceName + " - " + device_.inputName, controls,
                                 [this](int id, int value) { return backend_->setControl(id, value); });
    restoreOnReturn_.clear();
    if (!runModal_(dialog)) {
        ofLogError() << "ofVideoGrabber: no window to show the camera settings dialog in";
    } else if (dialog.confirmed()) {
        // What another program saved meanwhile is read in, not saved over.
        if (prefs.changedSinceLoad()) prefs.load();
        prefs.set(getSettingsKey(), encodeSettings(dialog.getControls()));
        prefs.save();
    } else {
        ofLogError() << "error in  dialogue";
        // The cancel puts the start values back; those a lost camera could not take go to it once it
        // is back, before the stored settings.
        const std::vector<ofVideoControl>& after = dialog.getControls();
        auto sameValue = [](const ofVideoControl& a, const ofVideoControl& b) { return a.value == b.value; };
        if (!std::equal(controls.begin(), controls.end(), after.begin(), after.end(), sameValue)) {
            for (const ofVideoControl& c : controls) restoreOnReturn_.emplace_back(c.id, c.value);
        }
    }
    // A camera lost while the dialog was open is looked for from here on, and update() reports it
    // and, once it is back, applies the stored settings, the ones just confirmed included (after a
    // cancel, the values the dialog started from first).
    resumeCapture();
}

void ofVideoGrabber::resumeCapture() {
    if (!backend_->resume()) {
        ofLogError() << "ofVideoGrabber: capture of the camera " << device_.deviceName << " cannot go on";
    }
}

void ofVideoGrabber::close() {
    if (open_ && backend_) backend_->close();
    open_ = false;
    frameNew_ = false;
    lost_ = false;
    restoreOnReturn_.clear();
}

float ofVideoGrabber::getWidth() const { return static_cast<float>(width_); }
float ofVideoGrabber::getHeight() const { return static_cast<float>(height_); }
