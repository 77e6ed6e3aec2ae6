#include "ofAppRunner.h"

#include <unistd.h>

#include <memory>

#include "ofAppGlutWindow.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {
// The kit owns the running application from ofRunApp on and deletes it as the process ends.
struct RunnerState {
    ofAppBaseWindow* window = nullptr;
    std::unique_ptr<ofBaseApp> app;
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
    if (!s.window) {
        ofLogError() << "ofRunApp: no window; call ofSetupOpenGL first";
        return;
    }
    s.window->runAppViaInfiniteLoop(app);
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
