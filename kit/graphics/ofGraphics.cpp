#include "ofGraphics.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cmath>
#include <vector>

#include "ofBitmapFont.h"

namespace {
// The drawing state is the kit's own, as OpenGL's is.
struct GraphicsState {
    ofColor background{0, 0, 0, 255};
    ofStyle style;
    std::vector<ofStyle> styleStack;
    std::vector<float> shape;  // x, y pairs of the shape being built
};

GraphicsState& state() {
    static GraphicsState s;
    return s;
}

void applyColor(const ofColor& c) {
    glColor4ub(static_cast<GLubyte>(c.r), static_cast<GLubyte>(c.g), static_cast<GLubyte>(c.b),
               static_cast<GLubyte>(c.a));
}

constexpr int kCircleSegments = 20;

// Half a window pixel in the current model-view units. Lines pass through pixel centres, so that a
// line between two points of the drawing space lights the pixels that hold them, also under a scale.
struct HalfPixel {
    float x, y;
};

HalfPixel halfPixel() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return HalfPixel{m[0] != 0 ? 0.5f / m[0] : 0.5f, m[5] != 0 ? 0.5f / m[5] : 0.5f};
}
}  // namespace

void ofBackground(int r, int g, int b, int a) { state().background = ofColor{r, g, b, a}; }

ofColor ofGetBackground() { return state().background; }

void ofClearToBackground() {
    const ofColor& c = state().background;
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofSetupScreen(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, origin at the top-left corner, y downward.
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    applyColor(state().style.color);
}

void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }

void ofSetColor(int r, int g, int b, int a) {
    state().style.color = ofColor{r, g, b, a};
    applyColor(state().style.color);
}

void ofSetHexColor(int hex) { ofSetColor((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 255); }

void ofFill() { state().style.bFill = true; }
void ofNoFill() { state().style.bFill = false; }
bool ofGetFill() { return state().style.bFill; }
const ofStyle& ofGetStyle() { return state().style; }

void ofPushStyle() { state().styleStack.push_back(state().style); }

void ofPopStyle() {
    GraphicsState& s = state();
    if (s.styleStack.empty()) return;
    s.style = s.styleStack.back();
    s.styleStack.pop_back();
    applyColor(s.style.color);
}

void ofRect(float x, float y, float w, float h) {
    if (state().style.bFill) {
        glBegin(GL_QUADS);
        glVertex2f(x, y);
        glVertex2f(x + w, y);
        glVertex2f(x + w, y + h);
        glVertex2f(x, y + h);
        glEnd();
        return;
    }
    // The outline runs through the centres of the rectangle's border pixels, in window pixels, so that
    // it lies on exactly the pixels the filled rectangle would cover, whatever the scale.
    HalfPixel half = halfPixel();
    glBegin(GL_LINE_LOOP);
    glVertex2f(x + half.x, y + half.y);
    glVertex2f(x + w - half.x, y + half.y);
    glVertex2f(x + w - half.x, y + h - half.y);
    glVertex2f(x + half.x, y + h - half.y);
    glEnd();
}

void ofCircle(float x, float y, float radius) {
    glBegin(state().style.bFill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    for (int i = 0; i < kCircleSegments; ++i) {
        float angle = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / kCircleSegments;
        glVertex2f(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    glEnd();
}

void ofLine(float x1, float y1, float x2, float y2) {
    HalfPixel half = halfPixel();
    glBegin(GL_LINES);
    glVertex2f(x1 + half.x, y1 + half.y);
    glVertex2f(x2 + half.x, y2 + half.y);
    glEnd();
}

void ofBeginShape() { state().shape.clear(); }

void ofVertex(float x, float y) {
    state().shape.push_back(x);
    state().shape.push_back(y);
}

void ofEndShape(bool close) {
    std::vector<float>& pts = state().shape;
    bool fill = state().style.bFill;
    // A filled shape covers the pixels whose centres it holds; an outline runs through pixel centres.
    HalfPixel half = fill ? HalfPixel{0, 0} : halfPixel();
    glBegin(fill ? GL_POLYGON : (close ? GL_LINE_LOOP : GL_LINE_STRIP));
    for (size_t i = 0; i + 1 < pts.size(); i += 2) glVertex2f(pts[i] + half.x, pts[i + 1] + half.y);
    glEnd();
    pts.clear();
}

void ofEnableSmoothing() {
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void ofDisableSmoothing() { glDisable(GL_LINE_SMOOTH); }

void ofEnableAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofDisableAlphaBlending() { glDisable(GL_BLEND); }

void ofDrawBitmapString(const std::string& text, float x, float y) {
    // The text keeps blending on afterwards, so glyph edges mix as the kit's text always has.
    ofEnableAlphaBlending();
    glRasterPos2f(x, y);
    ofDrawBitmapGlyphs(text);
}

void ofDrawBitmapGlyphs(const std::string& text) {
    for (unsigned char c : text) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
}

int ofBitmapStringWidth(const std::string& text) {
    int width = 0;
    for (unsigned char c : text) width += glutBitmapWidth(GLUT_BITMAP_8_BY_13, c);
    return width;
}

int ofBitmapFontHeight() { return glutBitmapHeight(GLUT_BITMAP_8_BY_13); }
