// An upright rectangle: top-left corner (x, y) and size, floats.
#pragma once

// A plain value with public fields; sizes are stored as given, negative ones included.
class ofRectangle {
public:
    float x, y, width, height;

    ofRectangle() : x(0), y(0), width(0), height(0) {}
    ofRectangle(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    void set(float x_, float y_, float w, float h) { x = x_; y = y_; width = w; height = h; }
    // Exact float comparison with no tolerance, so rectangles reached by different arithmetic may
    // be unequal.
    bool operator==(const ofRectangle& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const ofRectangle& o) const { return !(*this == o); }
};
