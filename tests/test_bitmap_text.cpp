// Cached lines of bitmap text against the same lines drawn glyph by glyph, read back from a real GL window.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glTestWindow.h"
#include "ofBitmapTextCache.h"
#include "ofGraphics.h"

namespace {
// One line of text and the start position handed both to the cache's setLine and to
// ofDrawBitmapString.
struct TextLine {
    std::string text;
    float x, y;
};

struct TextCase {
    const char* name;
    std::vector<TextLine> lines;
    ofColor color;
    // Applied to the drawing space before the text: a translation, then a scale.
    float dx = 0, dy = 0, scale = 1;
};

// Lets gtest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.name; }

// Starts a frame over a background of two colours, so that a pixel the text should leave alone shows.
GlTestWindow& beginOverBackground(const TextCase& c) {
    GlTestWindow& w = GlTestWindow::begin(1024, 768);
    ofSetColor(40, 90, 160);
    ofRect(0, 0, 512, 768);
    ofSetColor(200, 180, 20);
    ofRect(512, 0, 512, 768);
    // The translation is applied before the scale, so a point maps to (dx + scale·x, dy +
    // scale·y): "Hue: 5" at (10, 26) with dx 100.5, dy 30, scale 2 lands at (120.5, 82).
    glTranslatef(c.dx, c.dy, 0);
    glScalef(c.scale, c.scale, 1);
    // The colour is set last, after the background rectangles, so the text is drawn in the case's
    // colour, alpha included.
    ofSetColor(c.color.r, c.color.g, c.color.b, c.color.a);
    return w;
}

// Copies the window row by row, so index y·width + x is the same pixel in every capture and two
// captures compare index by index.
std::vector<Rgb> screen(const GlTestWindow& w) {
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<size_t>(w.width()) * w.height());
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x) pixels.push_back(w.at(x, y));
    return pixels;
}

// Both vectors come from the same window here, so their sizes match.
int differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

class BitmapTextCacheTest : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override {
        if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    }
};

const TextCase kCases[] = {
    {"value lines", {{"Hue: 5 (a, z)", 10, 260}, {"Bri Ancho: 100 (h, n)", 10, 280}}, {119, 119, 119, 255}},
    {"across both backgrounds", {{"Sat: -7 (s, x) and a longer tail", 430, 300}}, {255, 255, 255, 255}},
    {"fractional starts", {{"ab gy", 10.5f, 260.25f}, {"ab gy", 3.75f, 300.5f}}, {0, 255, 0, 255}},
    {"translucent colour", {{"Hue: 5 (a, z)", 10, 260}}, {255, 0, 0, 128}},
    {"moved and scaled drawing space", {{"Hue: 5", 10, 26}, {"Sat: 6", 10, 36}}, {119, 119, 119, 255}, 100.5f, 30, 2},
    // GL drops a line whose start lies outside the drawing space, glyphs that would show included.
    {"starts off the window", {{"below", 10, 772}, {"left", -3, 300}, {"bottom row", 10, 767}},
     {255, 255, 255, 255}},
};

// The same frame is rendered three times: background only, through the cache, and glyph by glyph;
// the cached image must equal the direct one pixel for pixel, and the direct one must differ from
// the background.
TEST_P(BitmapTextCacheTest, BitmapTextCache_LightsTheGlyphsPixelsOnly) {
    const TextCase& c = GetParam();
    GlTestWindow& w = beginOverBackground(c);
    w.read();
    std::vector<Rgb> background = screen(w);

    // Each begin repaints the background and reapplies the transform, so every capture starts from
    // the same state.
    beginOverBackground(c);
    ofBitmapTextCache cache;
    for (size_t k = 0; k < c.lines.size(); ++k) cache.setLine(k, c.lines[k].text, c.lines[k].x, c.lines[k].y);
    cache.draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending stays on, as after ofDrawBitmapString";
    EXPECT_EQ(cache.remakeCount(), 1);
    w.read();
    std::vector<Rgb> cached = screen(w);

    beginOverBackground(c);
    for (const TextLine& line : c.lines) ofDrawBitmapString(line.text, line.x, line.y);
    w.read();
    std::vector<Rgb> direct = screen(w);
    EXPECT_GT(differing(direct, background), 0) << "some glyphs show";
    EXPECT_EQ(differing(cached, direct), 0);

    // A second frame from the same texture.
    beginOverBackground(c);
    // The cache is redrawn without any setLine call in between, so the existing texture is drawn
    // and the remake count stays 1.
    cache.draw();
    w.read();
    EXPECT_EQ(differing(screen(w), direct), 0);
    EXPECT_EQ(cache.remakeCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapTextCacheTest, ::testing::ValuesIn(kCases));

TEST(BitmapTextCache, BitmapTextCache_RemadeOnlyWhenTextColourOrPlaceChange) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    ofBitmapTextCache cache;
    // Only the second line's text, the grey level and the x translation vary between calls; the
    // first line is always the same.
    auto frame = [&](const char* text, int grey, float dx) {
        GlTestWindow::begin(1024, 768);
        glTranslatef(dx, 0, 0);
        ofSetColor(grey, grey, grey);
        cache.setLine(0, "Hue: 5 (a, z)", 10, 260);
        cache.setLine(1, text, 10, 280);
        cache.draw();
        return cache.remakeCount();
    };
    EXPECT_EQ(frame("Sat: 5 (s, x)", 119, 0), 1);
    EXPECT_EQ(frame("Sat: 5 (s, x)", 119, 0), 1);
    // Each change of text, colour or translation adds one remake (1 to 2, 3, then 4); a repeated
    // frame adds none.
    EXPECT_EQ(frame("Sat: 6 (s, x)", 119, 0), 2);
    EXPECT_EQ(frame("Sat: 6 (s, x)", 200, 0), 3);
    EXPECT_EQ(frame("Sat: 6 (s, x)", 200, 4), 4);
    EXPECT_EQ(frame("Sat: 6 (s, x)", 200, 4), 4);
}
}  // namespace
