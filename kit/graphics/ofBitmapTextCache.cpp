#include "ofBitmapTextCache.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ofBitmapFont.h"
#include "ofGraphics.h"

namespace {
// A rectangle of window pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0, y0, x1, y1;
};

// The window pixels a line's glyphs can reach from its start: a font height of room on every side.
PixelBox reach(const std::string& text, float x, float y) {
    int margin = ofBitmapFontHeight();
    int left = static_cast<int>(std::floor(x));
    int baseline = static_cast<int>(std::floor(y));
    return PixelBox{left - margin, baseline - margin, left + ofBitmapStringWidth(text) + margin, baseline + margin};
}
}  // namespace

void ofBitmapTextCache::setLine(std::size_t k, std::string_view text, float x, float y) {
    if (k >= lines_.size()) {
        lines_.resize(k + 1);
        starts_.resize(k + 1);
        linesChanged_ = true;
    }
    Line& line = lines_[k];
    if (line.text == text && line.x == x && line.y == y) return;
    line.text.assign(text);
    line.x = x;
    line.y = y;
    linesChanged_ = true;
}

void ofBitmapTextCache::draw() {
    // As ofDrawBitmapString does: blending on, and left on.
    ofEnableAlphaBlending();
    if (!direct_) {
        placeLines();
        if (!textureShowsLines() && !remake()) direct_ = true;
    }
    if (direct_) {
        for (const Line& line : lines_) ofDrawBitmapString(line.text, line.x, line.y);
        return;
    }
    drawTexture();
}

void ofBitmapTextCache::placeLines() {
    // GL itself says where each line starts on the window and whether it starts inside the drawing
    // space at all; the raster colour is the current colour it latches for the glyphs.
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        glRasterPos2f(lines_[k].x, lines_[k].y);
        GLboolean valid = GL_FALSE;
        glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        GLfloat position[4] = {};
        if (valid) glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        starts_[k] = Start{valid == GL_TRUE, position[0], position[1]};
    }
    glGetFloatv(GL_CURRENT_RASTER_COLOR, color_);
}

bool ofBitmapTextCache::textureShowsLines() const {
    return made_ && !linesChanged_ && starts_ == madeStarts_ && std::memcmp(color_, madeColor_, sizeof color_) == 0;
}

bool ofBitmapTextCache::remake() {
    if (!(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)) return false;
    // The texture spans the window from its origin, so that each glyph lands on the texel of the
    // window pixel it would light, by the same arithmetic from the same raster position.
    int width = std::max(texture_.getWidth(), 1), height = std::max(texture_.getHeight(), 1);
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        if (!starts_[k].valid) continue;
        PixelBox box = reach(lines_[k].text, starts_[k].x, starts_[k].y);
        width = std::max(width, box.x1);
        height = std::max(height, box.y1);
    }
    std::vector<unsigned char> pixels;
    if (!renderGlyphs(width, height, pixels)) return false;
    // Drawn off screen, then uploaded: a texture that was itself a render target samples markedly slower
    // on Mesa's software renderer, frame after frame.
    texture_.loadData(pixels.data(), width, height, 4);

    madeStarts_ = starts_;
    std::memcpy(madeColor_, color_, sizeof color_);
    linesChanged_ = false;
    made_ = true;
    ++remakes_;
    return true;
}

bool ofBitmapTextCache::renderGlyphs(int width, int height, std::vector<unsigned char>& pixels) const {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0, colorBuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glViewport(0, 0, width, height);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Each pixel a glyph lights gets the raster colour, alpha included; the others stay transparent.
        glColor4fv(color_);
        for (std::size_t k = 0; k < lines_.size(); ++k) {
            if (!starts_[k].valid) continue;
            glWindowPos2f(starts_[k].x, starts_[k].y);
            ofDrawBitmapGlyphs(lines_[k].text);
        }
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPopClientAttrib();
        glPopAttrib();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteFramebuffers(1, &framebuffer);
    return complete;
}

void ofBitmapTextCache::drawTexture() const {
    // One quad over the box that holds every line that starts inside the drawing space, clipped to the
    // texture; transparent texels are discarded, so only the glyphs' pixels change.
    PixelBox box{texture_.getWidth(), texture_.getHeight(), 0, 0};
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        if (!starts_[k].valid) continue;
        PixelBox line = reach(lines_[k].text, starts_[k].x, starts_[k].y);
        box = PixelBox{std::min(box.x0, line.x0), std::min(box.y0, line.y0), std::max(box.x1, line.x1),
                       std::max(box.y1, line.y1)};
    }
    box = PixelBox{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, texture_.getWidth()),
                   std::min(box.y1, texture_.getHeight())};
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;

    // Window coordinates, as the raster positions are.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_.getId());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    float w = static_cast<float>(texture_.getWidth()), h = static_cast<float>(texture_.getHeight());
    float x0 = static_cast<float>(box.x0), y0 = static_cast<float>(box.y0);
    float x1 = static_cast<float>(box.x1), y1 = static_cast<float>(box.y1);
    glBegin(GL_QUADS);
    glTexCoord2f(x0 / w, y0 / h); glVertex2f(x0, y0);
    glTexCoord2f(x1 / w, y0 / h); glVertex2f(x1, y0);
    glTexCoord2f(x1 / w, y1 / h); glVertex2f(x1, y1);
    glTexCoord2f(x0 / w, y1 / h); glVertex2f(x0, y1);
    glEnd();
    // Back to the kit's defaults: its textures modulate, and it uses no alpha test.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glAlphaFunc(GL_ALWAYS, 0);
    glDisable(GL_ALPHA_TEST);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
}
