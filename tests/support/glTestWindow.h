// A GL window for drawing tests: one freeglut window per test process, sized on demand, with the
// kit's drawing space (one unit per pixel, origin top left, y down). Drawing goes to the back
// buffer and is read back from it, so nothing depends on the window being shown.
#pragma once

#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline Rgb hexRgb(int hex) {
    return Rgb{static_cast<uint8_t>((hex >> 16) & 0xFF), static_cast<uint8_t>((hex >> 8) & 0xFF),
               static_cast<uint8_t>(hex & 0xFF)};
}

class GlTestWindow {
public:
    // Makes (once) the process's test window of at least w x h and starts a frame: drawing space
    // set up, cleared to black, style reset to opaque white fill, blending and smoothing off.
    static GlTestWindow& begin(int w = 1024, int h = 768);
    // True when an X display can be reached; tests skip otherwise.
    static bool available();

    // Reads the back buffer in drawing-space coordinates (y down).
    void read();
    Rgb at(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }
    // Counts the pixels of colour c in [x0, x1) x [y0, y1).
    int count(Rgb c, int x0, int y0, int x1, int y1) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};
