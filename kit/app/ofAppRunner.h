// Starting the kit: open the window, then hand it the application, which it owns from then on.
//
// ofRunApp makes the executable's folder the working directory, sets the data root "../../../data/",
// registers the kit's exit handler, calls setup() once and update() once, then runs the frame loop
// (update, then a redraw that clears to the background and calls draw) and delivers the events. It
// never returns; escape ends the process with status 0 after the application's keyPressed has seen it.
//
// The kit's exit handler runs the work registered with ofAddExitHook (the camera layer closes every
// camera there: capture threads stopped, devices released) and then calls the application's exit().
// It runs once, first on every way out: escape, the window's close box, and any other call of exit()
// (through atexit); static objects, the application among them, are destroyed after it.
#pragma once

#include <functional>

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"

// Key codes: characters arrive as 0 to 255; special keys as OF_KEY_SPECIAL plus the toolkit's code.
constexpr int OF_KEY_ESC = 27;
constexpr int OF_KEY_SPECIAL = 256;

void ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode);
void ofRunApp(ofBaseApp* app);
// Ends the process through the normal exit path with this status, the kit's exit handler first.
[[noreturn]] void ofExit(int status = 0);
// The kit's exit handler; does nothing after its first run.
void ofRunExitHandler();
// Work for the kit's exit handler, run there in the order registered, before the application's exit().
void ofAddExitHook(std::function<void()> hook);
void ofToggleFullscreen();
void ofSetVerticalSync(bool enabled);
int ofGetWidth();
int ofGetHeight();
int ofGetWindowMode();

// A modal loop run from inside an event handler, such as a dialog: until done() is true, the
// window's keys go to it and it is drawn every turn; the application gets no update, draw or event
// meanwhile. Returns false, running nothing, when there is no window to run it in.
class ofModalLoop {
public:
    virtual ~ofModalLoop() {}
    virtual void draw() = 0;
    virtual void keyPressed(int key) = 0;
    virtual bool done() const = 0;
};
bool ofRunModal(ofModalLoop& loop);
