#include "ofAppGlutWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {
// freeglut's callbacks carry no user pointer, so the one window is the kit's own state.
ofAppGlutWindow* current = nullptr;

constexpr int kFirstWheelButton = 3;
constexpr int kLastWheelButton = 6;

// Keeps the OpenGL driver that the new context loaded in memory until the process ends. Mesa
// unloads it when the display closes at exit, before a leak checker looks; the driver's memory,
// kept on purpose until then, would show up as leaks in a module that no longer has a name. For
// the process itself nothing changes: the driver is needed until the end either way.
void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "/dri/") || std::strstr(name, "_dri.so") || std::strstr(name, "libgallium"))) {
                // RTLD_NOLOAD takes one more reference on the loaded driver; RTLD_NODELETE makes it last.
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalInt = int (*)(int);
using GetMscRate = Bool (*)(Display*, GLXDrawable, int32_t*, int32_t*);

// The refresh rate of the display that shows the current drawable, in Hz; 0 when the driver cannot tell.
double displayRefreshRate() {
    auto rate = reinterpret_cast<GetMscRate>(glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXGetMscRateOML")));
    Display* dpy = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    int32_t numerator = 0, denominator = 0;
    if (!rate || !dpy || !drawable || !rate(dpy, drawable, &numerator, &denominator)) return 0;
    return denominator > 0 ? static_cast<double>(numerator) / denominator : 0;
}
}  // namespace

void ofAppGlutWindow::setupOpenGL(int w, int h, int screenMode) {
    current = this;
    requestedWidth_ = w;
    requestedHeight_ = h;
    // The command line is not handed to the toolkit: arguments change nothing.
    int argc = 1;
    char name[] = "app";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(w, h);
    windowId_ = glutCreateWindow("");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    GLenum err = glewInit();
    if (err != GLEW_OK) {
        ofLogError() << "Error: " << reinterpret_cast<const char*>(glewGetErrorString(err));
    }
    keepGlDriverLoaded();
    if (screenMode == OF_FULLSCREEN) toggleFullscreen();
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* app) {
    app_ = app;
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouse);
    // Wheel notches are no presses: they would pick a colour or end a corner drag (see mouse()).
    glutMouseWheelFunc(wheel);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passiveMotion);
    glutReshapeFunc(reshape);
    // The toolkit ends the process when the window is closed; the kit's exit handler comes first.
    glutCloseFunc(ofRunExitHandler);
    app_->setup();
    app_->update();
    glutMainLoop();
}

void ofAppGlutWindow::toggleFullscreen() {
    windowMode_ = windowMode_ == OF_WINDOW ? OF_FULLSCREEN : OF_WINDOW;
    modeChangePending_ = !modeChangePending_;
}

void ofAppGlutWindow::setVerticalSync(bool enabled) {
    // Whether the swaps then wait for the display shows only as frames go by; the pacer watches them.
    pacer_.setVerticalSync(enabled);
    pacer_.setRefreshRate(displayRefreshRate());
    int interval = enabled ? 1 : 0;
    auto ext = reinterpret_cast<SwapIntervalExt>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    Display* dpy = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (ext && dpy && drawable) {
        ext(dpy, drawable, interval);
        return;
    }
    for (const char* name : {"glXSwapIntervalMESA", "glXSwapIntervalSGI"}) {
        auto fn = reinterpret_cast<SwapIntervalInt>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
        if (fn) {
            fn(interval);
            return;
        }
    }
    ofLogWarning() << "vertical sync is not available";
}

int ofAppGlutWindow::getWidth() const { return windowId_ ? glutGet(GLUT_WINDOW_WIDTH) : 0; }
int ofAppGlutWindow::getHeight() const { return windowId_ ? glutGet(GLUT_WINDOW_HEIGHT) : 0; }

void ofAppGlutWindow::applyWindowMode() {
    if (!modeChangePending_) return;
    modeChangePending_ = false;
    if (windowMode_ == OF_FULLSCREEN) {
        savedX_ = glutGet(GLUT_WINDOW_X);
        savedY_ = glutGet(GLUT_WINDOW_Y);
        glutFullScreen();
    } else {
        glutLeaveFullScreen();
        glutReshapeWindow(requestedWidth_, requestedHeight_);
        glutPositionWindow(savedX_, savedY_);
    }
}

void ofAppGlutWindow::redraw() {
    applyWindowMode();
    ofSetupScreen(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    ofClearToBackground();
    if (modal_) {
        modal_->draw();
    } else if (app_) {
        app_->draw();
    }
    glutSwapBuffers();
    pacer_.frameSwapped(ofFramePacer::Clock::now());
    ++frames_;
}

void ofAppGlutWindow::waitForEvents(ofFramePacer::Clock::duration timeout) {
    // Back as soon as the X server has something for the toolkit, so that keys and the mouse are
    // handled at once; the next idle step waits out what is left.
    Display* dpy = glXGetCurrentDisplay();
    if (dpy == nullptr) {
        usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()));
        return;
    }
    if (XPending(dpy) > 0) return;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
    ppoll(&connection, 1, &wait, nullptr);
}

bool ofAppGlutWindow::acceptsMouse(int x, int y) {
    if (frames_ == 0 || modal_ || !app_) return false;
    app_->mouseX = x;
    app_->mouseY = y;
    return true;
}

void ofAppGlutWindow::keyDown(int key) {
    if (modal_) {
        modal_->keyPressed(key);
        return;
    }
    if (!app_) return;
    app_->keyPressed(key);
    if (key == OF_KEY_ESC) ofExit(0);
}

bool ofAppGlutWindow::runModal(ofModalLoop& loop) {
    if (!windowId_) return false;
    ofModalLoop* outer = modal_;
    modal_ = &loop;
    while (!loop.done()) {
        glutPostRedisplay();
        glutMainLoopEvent();
        // The dialog waits for keys; no need to spin a core while it does.
        usleep(5000);
    }
    modal_ = outer;
    return true;
}

void ofAppGlutWindow::display() { current->redraw(); }

void ofAppGlutWindow::idle() {
    if (current->modal_) return;
    ofFramePacer::Clock::time_point now = ofFramePacer::Clock::now();
    ofFramePacer::Clock::duration wait = current->pacer_.waitBeforeFrame(now);
    if (wait > ofFramePacer::Clock::duration::zero()) {
        current->waitForEvents(wait);
        return;
    }
    current->pacer_.frameStarted(now);
    current->app_->update();
    glutPostRedisplay();
}

void ofAppGlutWindow::keyboard(unsigned char key, int, int) { current->keyDown(key); }
void ofAppGlutWindow::special(int key, int, int) { current->keyDown(OF_KEY_SPECIAL + key); }

void ofAppGlutWindow::keyboardUp(unsigned char key, int, int) {
    if (!current->modal_ && current->app_) current->app_->keyReleased(key);
}

void ofAppGlutWindow::specialUp(int key, int, int) {
    if (!current->modal_ && current->app_) current->app_->keyReleased(OF_KEY_SPECIAL + key);
}

void ofAppGlutWindow::mouse(int button, int buttonState, int x, int y) {
    // freeglut hands a wheel notch to the wheel callback only where the X server reports three
    // buttons or fewer; elsewhere it arrives here as a press and release of buttons 3 and 4 (5 and 6
    // sideways), the X wheel buttons 4 to 7.
    if (button >= kFirstWheelButton && button <= kLastWheelButton) return;
    if (!current->acceptsMouse(x, y)) return;
    current->lastButton_ = button;
    if (buttonState == GLUT_DOWN) {
        current->app_->mousePressed(x, y, button);
    } else {
        current->app_->mouseReleased(x, y, button);
        current->app_->mouseReleased();
    }
}

// The application has no wheel event: a notch is taken and dropped here.
void ofAppGlutWindow::wheel(int, int, int, int) {}

void ofAppGlutWindow::motion(int x, int y) {
    if (current->acceptsMouse(x, y)) current->app_->mouseDragged(x, y, current->lastButton_);
}

void ofAppGlutWindow::passiveMotion(int x, int y) {
    if (current->acceptsMouse(x, y)) current->app_->mouseMoved(x, y);
}

void ofAppGlutWindow::reshape(int w, int h) {
    if (current->app_ && !current->modal_) current->app_->windowResized(w, h);
}
