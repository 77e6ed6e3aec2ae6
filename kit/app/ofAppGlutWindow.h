// The window over freeglut: double-buffered RGBA with alpha and depth, an empty title, and the
// frame loop (idle step: update and a redraw request; redraw step: pending window-mode change,
// viewport, clear, drawing space, draw, swap). Mouse events before the first finished redraw are dropped;
// wheel notches reach no press or release handler.
// Where vertical sync is asked for but the swaps do not wait for the display, the idle step waits,
// for X events or the rest of the frame interval, before the next update (see ofFramePacer).
#pragma once

#include "ofAppBaseWindow.h"
#include "ofFramePacer.h"

class ofModalLoop;

class ofAppGlutWindow : public ofAppBaseWindow {
public:
    ofAppGlutWindow() = default;

    void setupOpenGL(int w, int h, int screenMode) override;
    void runAppViaInfiniteLoop(ofBaseApp* app) override;
    void toggleFullscreen() override;
    void setVerticalSync(bool enabled) override;
    int getWidth() const override;
    int getHeight() const override;
    int getWindowMode() const override { return windowMode_; }

    bool isOpen() const { return windowId_ != 0; }
    bool runModal(ofModalLoop& loop);
    // How many redraws have finished: the window tests wait on it.
    long getFrameNum() const { return frames_; }

private:
    static void display();
    static void idle();
    static void keyboard(unsigned char key, int x, int y);
    static void special(int key, int x, int y);
    static void keyboardUp(unsigned char key, int x, int y);
    static void specialUp(int key, int x, int y);
    static void mouse(int button, int buttonState, int x, int y);
    static void wheel(int wheelNumber, int direction, int x, int y);
    static void motion(int x, int y);
    static void passiveMotion(int x, int y);
    static void reshape(int w, int h);

    void redraw();
    // Waits until the X server has an event for the toolkit, or for at most timeout.
    void waitForEvents(ofFramePacer::Clock::duration timeout);
    void applyWindowMode();
    void keyDown(int key);
    bool acceptsMouse(int x, int y);

    ofBaseApp* app_ = nullptr;
    ofModalLoop* modal_ = nullptr;
    int windowId_ = 0;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    int windowMode_ = OF_WINDOW;
    bool modeChangePending_ = false;
    int savedX_ = 0;
    int savedY_ = 0;
    int lastButton_ = 0;
    long frames_ = 0;
    ofFramePacer pacer_;
};
