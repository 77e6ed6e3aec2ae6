#include "ofTexture.h"

#include <GL/glew.h>
#include <GL/glx.h>

namespace {
GLenum formatFor(int channels) {
    switch (channels) {
        case 1: return GL_LUMINANCE;
        case 4: return GL_RGBA;
        default: return GL_RGB;
    }
}

// Blending by source alpha, as the kit's alpha blending does, with an opaque current colour: an opaque
// texel then blends to itself.
bool blendChangesNothingForOpaqueTexels(const GLfloat color[4]) {
    if (!glIsEnabled(GL_BLEND) || color[3] != 1.0f) return false;
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, eqRgb = 0, eqAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    return srcRgb == GL_SRC_ALPHA && srcAlpha == GL_SRC_ALPHA && dstRgb == GL_ONE_MINUS_SRC_ALPHA &&
           dstAlpha == GL_ONE_MINUS_SRC_ALPHA && eqRgb == GL_FUNC_ADD && eqAlpha == GL_FUNC_ADD;
}
}  // namespace

bool ofTexture::contextAvailable() { return glXGetCurrentContext() != nullptr; }

ofTexture::~ofTexture() { clear(); }

void ofTexture::clear() {
    if (id_ != 0 && contextAvailable()) glDeleteTextures(1, &id_);
    id_ = 0;
    width_ = height_ = channels_ = 0;
}

bool ofTexture::allocate(int w, int h, int channels) {
    if (!contextAvailable()) return false;
    if (id_ != 0 && w == width_ && h == height_ && channels == channels_) return true;
    clear();
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLenum format = formatFor(channels);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    width_ = w;
    height_ = h;
    channels_ = channels;
    return true;
}

void ofTexture::loadData(const unsigned char* pixels, int w, int h, int channels) {
    if (!allocate(w, h, channels)) return;
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, formatFor(channels), GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++uploads_;
}

void ofTexture::draw(float x, float y, float w, float h) const {
    if (id_ == 0) return;
    GLfloat color[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, color);
    // Where blending would give the texels themselves, it is left out for the quad: the software
    // renderer then need not read every pixel under it.
    bool unblended = (opaque_ || channels_ != 4) && blendChangesNothingForOpaqueTexels(color);
    if (unblended) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id_);
    // The current colour multiplies the texels, as for every other drawing; opaque white leaves them as
    // they are, and the renderer then skips the multiplication.
    bool white = color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f && color[3] == 1.0f;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, white ? GL_REPLACE : GL_MODULATE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(1, 0); glVertex2f(x + w, y);
    glTexCoord2f(1, 1); glVertex2f(x + w, y + h);
    glTexCoord2f(0, 1); glVertex2f(x, y + h);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (unblended) glEnable(GL_BLEND);
}
