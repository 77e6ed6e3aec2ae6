// The window the kit's runner drives.
#pragma once

// An abstract window that the runner sets up with an OpenGL context, hands the application's
// endless loop to, and asks for size and mode.
class ofBaseApp;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() {}
    // screenMode takes an ofWindowMode value.
    virtual void setupOpenGL(int w, int h, int screenMode) = 0;
    virtual void runAppViaInfiniteLoop(ofBaseApp* app) = 0;
    virtual void toggleFullscreen() = 0;
    virtual void setVerticalSync(bool enabled) = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getWindowMode() const = 0;
};
