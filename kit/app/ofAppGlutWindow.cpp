#include "ofAppGlutWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <unistd.h>

#include <cstdlib>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {
// freeglut's callbacks carry no user pointer, so the one window is the kit's own state.
ofAppGlutWindow* current = nullptr;

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalInt = int (*)(int);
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
    ++frames_;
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
    if (!current->acceptsMouse(x, y)) return;
    current->lastButton_ = button;
    if (buttonState == GLUT_DOWN) {
        current->app_->mousePressed(x, y, button);
    } else {
        current->app_->mouseReleased(x, y, button);
        current->app_->mouseReleased();
    }
}

void ofAppGlutWindow::motion(int x, int y) {
    if (current->acceptsMouse(x, y)) current->app_->mouseDragged(x, y, current->lastButton_);
}

void ofAppGlutWindow::passiveMotion(int x, int y) {
    if (current->acceptsMouse(x, y)) current->app_->mouseMoved(x, y);
}

void ofAppGlutWindow::reshape(int w, int h) {
    if (current->app_ && !current->modal_) current->app_->windowResized(w, h);
}
