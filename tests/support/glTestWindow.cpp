/*
 * Runs the one freeglut window of a test process: begin() opens it on first use or grows it, then
 * resets the drawing state. read() copies the back buffer into pixels_, which at() and count()
 * index with y flipped to run top-down. The window is a function-local static, so it lives until
 * exit.
 */
#include "glTestWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdlib>

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"

namespace {
ofAppGlutWindow& window() {
    static ofAppGlutWindow w;
    return w;
}
}  // namespace

bool GlTestWindow::available() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

// The window only ever grows. width_ and height_ take the real size, which can be larger than
// asked for. At most 20 event passes wait for a resize; if the server is slower, the window is
// used smaller.
GlTestWindow& GlTestWindow::begin(int w, int h) {
    static GlTestWindow test;
    if (!window().isOpen()) {
        ofSetupOpenGL(&window(), w, h, OF_WINDOW);
    } else if (glutGet(GLUT_WINDOW_WIDTH) < w || glutGet(GLUT_WINDOW_HEIGHT) < h) {
        glutReshapeWindow(w, h);
        // Let the server apply the new size before drawing.
        for (int i = 0; i < 20 && glutGet(GLUT_WINDOW_WIDTH) < w; ++i) glutMainLoopEvent();
    }
    test.width_ = glutGet(GLUT_WINDOW_WIDTH);
    test.height_ = glutGet(GLUT_WINDOW_HEIGHT);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    ofSetupScreen(test.width_, test.height_);
    ofBackground(0, 0, 0, 255);
    ofClearToBackground();
    ofSetColor(255, 255, 255);
    ofFill();
    ofDisableAlphaBlending();
    ofDisableSmoothing();
    return test;
}

void GlTestWindow::read() {
    glFinish();
    // With pack alignment 1 the rows are packed tightly, e.g. a width of 1023 gives 3069 bytes per
    // row instead of 3072.
    pixels_.resize(static_cast<size_t>(width_) * height_ * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
}

Rgb GlTestWindow::at(int x, int y) const {
    // GL rows run bottom to top.
    size_t i = (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 3;
    // With a height of 768, y = 0 reads GL row 767, the top of the window.
    return Rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

// An empty or inverted range counts 0.
int GlTestWindow::count(Rgb c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (at(x, y) == c) ++n;
    return n;
}
