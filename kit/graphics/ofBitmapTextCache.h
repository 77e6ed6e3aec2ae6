// Lines of text in the kit's bitmap font, drawn from one texture that is remade only when a line's text,
// its place on the window or the colour changes: each frame one textured quad instead of a glyph at a time.
//
// Each line lights exactly the pixels that ofDrawBitmapString(text, x, y) would light in the current
// colour under the current transform, and leaves every other pixel as it was; a line whose start lies
// outside the drawing space is not drawn, as with the glyphs themselves. Like ofDrawBitmapString, draw()
// leaves alpha blending on. Lines that overlap one another in a translucent colour show once where the
// glyphs drawn one by one would mix twice. Without framebuffer objects it draws the glyphs one by one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ofTexture.h"

class ofBitmapTextCache {
public:
    ofBitmapTextCache() = default;
    ofBitmapTextCache(const ofBitmapTextCache&) = delete;
    ofBitmapTextCache& operator=(const ofBitmapTextCache&) = delete;

    // Line k (from 0; the set grows to hold it) for the next draw: its first character at x, its baseline
    // at y. Copies the text only when it changed.
    void setLine(std::size_t k, std::string_view text, float x, float y);
    void draw();

    // How many times the texture was made: tests and benchmarks see needless remakes.
    long remakeCount() const { return remakes_; }

private:
    struct Line {
        std::string text;
        float x = 0, y = 0;
    };
    // A line's start in window coordinates (GL's, y up), as GL places the raster position for it.
    struct Start {
        bool valid = false;
        float x = 0, y = 0;
        bool operator==(const Start& o) const { return valid == o.valid && x == o.x && y == o.y; }
    };

    void placeLines();
    bool textureShowsLines() const;
    bool remake();
    // The glyphs of the lines that start inside the drawing space, drawn off screen over width x height
    // window pixels from the origin and read back as RGBA; false without a usable framebuffer object.
    bool renderGlyphs(int width, int height, std::vector<unsigned char>& pixels) const;
    void drawTexture() const;

    std::vector<Line> lines_;
    bool linesChanged_ = false;
    // This frame's starts and raster colour, and those the texture was made for.
    std::vector<Start> starts_;
    float color_[4] = {};
    std::vector<Start> madeStarts_;
    float madeColor_[4] = {};
    bool made_ = false;

    ofTexture texture_;  // RGBA; texel (i, j) is window pixel (i, j), transparent but for the glyphs
    bool direct_ = false;  // no framebuffer objects: glyphs one by one
    long remakes_ = 0;
};
