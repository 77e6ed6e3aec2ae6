// The keys of the settings file config.xml, in the order they are read, with their defaults.
// The six colour values (hue 0-180, saturation and brightness 0-255, then the half-widths of the
// three ranges) are saved with "o"; the eight warp-corner coordinates (camera pixels: x and y of
// the top-left, top-right, bottom-right and bottom-left corners) with "l". The corner defaults
// make the quadrilateral the whole 320 x 240 camera image.
#pragma once

#include <array>

struct settingsKey {
    const char* tag;
    int defaultValue;
};

inline constexpr const char* settingsFileName = "config.xml";

inline constexpr std::array<settingsKey, 6> hsbKeys{{
    {"CONFIG:HUE", 5},
    {"CONFIG:SAT", 5},
    {"CONFIG:BRI", 5},
    {"CONFIG:ANCHO_HUE", 5},
    {"CONFIG:ANCHO_SAT", 5},
    {"CONFIG:ANCHO_BRI", 5},
}};

inline constexpr std::array<settingsKey, 8> warpKeys{{
    {"CONFIG:X1", 0},
    {"CONFIG:Y1", 0},
    {"CONFIG:X2", 320},
    {"CONFIG:Y2", 0},
    {"CONFIG:X3", 320},
    {"CONFIG:Y3", 240},
    {"CONFIG:X4", 0},
    {"CONFIG:Y4", 240},
}};
