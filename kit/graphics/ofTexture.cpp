#include "ofTexture.h"

#include <GL/glew.h>
#include <GL/glx.h>

namespace {
GLenum formatFor(int channels) { return channels == 1 ? GL_LUMINANCE : GL_RGB; }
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
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id_);
    // The current colour multiplies the texels, as for every other drawing.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(1, 0); glVertex2f(x + w, y);
    glTexCoord2f(1, 1); glVertex2f(x + w, y + h);
    glTexCoord2f(0, 1); glVertex2f(x, y + h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
