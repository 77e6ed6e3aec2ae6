#include "ofAppRunner.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "ofAppGlutWindow.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {
// The kit owns the running application from ofRunApp on and deletes it as the process ends.
struct RunnerState {
    ofAppBaseWindow* window = nullptr;
    std::unique_ptr<ofBaseApp> app;
    std::vector<std::function<void()>> exitHooks;
    bool exitHandled = false;
};

RunnerState& runner() {
    static RunnerState s;
    return s;
}
}  // namespace

void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode) {
    runner().window = window;
    window->setupOpenGL(w, h, screenMode);
}

void ofRunApp(ofBaseApp* app) {
    RunnerState& s = runner();
    s.app.reset(app);
    app->mouseX = 0;
    app->mouseY = 0;
    std::string folder = ofGetExecutableFolder();
    if (chdir(folder.c_str()) != 0) ofLogError() << "cannot change the working directory to " << folder;
    ofSetDataPathRoot("../../../data/");
    std::atexit(ofRunExitHandler);
    if (!s.window) {
        ofLogError() << "ofRunApp: no window; call ofSetupOpenGL first";
        return;
    }
    s.window->runAppViaInfiniteLoop(app);
}

void ofRunExitHandler() {
    RunnerState& s = runner();
    if (s.exitHandled) return;
    s.exitHandled = true;
    // The registered work first: capture threads inside the capture library, for one, must end while
    // its machinery still stands.
    for (const std::function<void()>& hook : s.exitHooks) hook();
    if (s.app) s.app->exit();
}

void ofAddExitHook(std::function<void()> hook) { runner().exitHooks.push_back(std::move(hook)); }

void ofExit(int status) {
    // Run here as well as from atexit: the handlers run in reverse order of registration, so the
    // static objects that libraries make after ofRunApp (OpenCV's thread pool, for one) would go first.
    ofRunExitHandler();
    std::exit(status);
}

void ofToggleFullscreen() {
    if (runner().window) runner().window->toggleFullscreen();
}

void ofSetVerticalSync(bool enabled) {
    if (runner().window) runner().window->setVerticalSync(enabled);
}

int ofGetWidth() { return runner().window ? runner().window->getWidth() : 0; }
int ofGetHeight() { return runner().window ? runner().window->getHeight() : 0; }
int ofGetWindowMode() { return runner().window ? runner().window->getWindowMode() : OF_WINDOW; }

bool ofRunModal(ofModalLoop& loop) {
    auto* glut = dynamic_cast<ofAppGlutWindow*>(runner().window);
    return glut && glut->isOpen() && glut->runModal(loop);
}
