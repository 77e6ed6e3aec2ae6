// The kit's one bitmap font (8 x 13, every character advancing 8 units), as ofDrawBitmapString and
// ofBitmapTextCache draw it: glyph by glyph from the current raster position, which each glyph advances.
#pragma once

#include <string>

void ofDrawBitmapGlyphs(const std::string& text);
// How far the text advances the raster position, in pixels.
int ofBitmapStringWidth(const std::string& text);
// The font's line height in pixels: no glyph reaches further than this above or below its baseline.
int ofBitmapFontHeight();
