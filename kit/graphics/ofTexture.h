// A 2D OpenGL texture for an image's pixels: made once a GL context exists, uploaded on demand,
// drawn as a quad in the drawing space, multiplied by the current colour.
#pragma once

class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;

    // True when this thread has a current OpenGL context to make textures in.
    static bool contextAvailable();

    // channels 1 (grey) or 3 (RGB), 8 bits each; returns false when there is no GL context yet.
    bool allocate(int w, int h, int channels);
    bool isAllocated() const { return id_ != 0; }
    void loadData(const unsigned char* pixels, int w, int h, int channels);
    void draw(float x, float y, float w, float h) const;
    void clear();

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // How many times pixels were sent to the GPU; lets tests and benchmarks see needless uploads.
    long uploadCount() const { return uploads_; }

private:
    unsigned int id_ = 0;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    long uploads_ = 0;
};
