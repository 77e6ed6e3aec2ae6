// A 2D OpenGL texture for an image's pixels: made once a GL context exists, uploaded on demand,
// drawn as a quad in the drawing space, multiplied by the current colour. Where blending or the
// multiply would leave the texels as they are (an opaque texture, an opaque or white colour), the quad
// is drawn without them, which spares a software renderer work for the same pixels.
#pragma once

class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;

    // True when this thread has a current OpenGL context to make textures in.
    static bool contextAvailable();

    // channels 1 (grey), 3 (RGB) or 4 (RGBA), 8 bits each; returns false when there is no GL context yet.
    // Mesa's drivers keep colour textures as four bytes a texel: RGB pixels are converted on every
    // upload, RGBA ones copied as they are.
    bool allocate(int w, int h, int channels);
    bool isAllocated() const { return id_ != 0; }
    void loadData(const unsigned char* pixels, int w, int h, int channels);
    void draw(float x, float y, float w, float h) const;
    void clear();

    // The GL texture name, for code that draws from the texture itself.
    unsigned int getId() const { return id_; }
    // A promise that every texel of an RGBA texture has alpha 255 (grey and RGB ones always have): drawn
    // in an opaque colour, the texture then covers what lies under it, blending or not.
    void setOpaque(bool opaque) { opaque_ = opaque; }

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // How many times pixels were sent to the GPU; lets tests and benchmarks see needless uploads.
    long uploadCount() const { return uploads_; }

private:
    unsigned int id_ = 0;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    bool opaque_ = false;
    long uploads_ = 0;
};
