// A point or direction in 3D, floats; the system uses x and y and keeps z at 0.
#pragma once

class ofVec3f {
public:
    float x, y, z;

    ofVec3f() : x(0), y(0), z(0) {}
    ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

    void set(float x_, float y_, float z_ = 0) { x = x_; y = y_; z = z_; }
    bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const ofVec3f& o) const { return !(*this == o); }
};
