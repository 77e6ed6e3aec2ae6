// The picture the test camera sends: frame n, at 320 x 240 pattern pixels, scaled to whatever size
// the camera sends (640 x 480 doubles every pixel). Everything in it follows from n alone:
//   rows 0-19    sixteen cells of 20 pixels, cell i white when bit i of n (mod 65536) is set, else black;
//   rows 20-39   the same cells inverted, so that a picture that is no frame of the camera (a black
//                window, a grey image) never decodes;
//   rows 40-239  mid grey, with a red block of 40 x 40 pixels at x = 40 * (n mod 8), y = 120.
// Every edge falls on an even pixel, so YUYV's shared chroma never mixes two areas: after OpenCV's
// YUYV to RGB conversion each area is one flat colour, within a step or two of patternRgb(), and
// decodeFrameNumber() reads the cells' centres only, so it survives scaling and filtering as well.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fakeCamera {

constexpr int kPatternWidth = 320;
constexpr int kPatternHeight = 240;
constexpr int kCellCount = 16;
constexpr int kCellWidth = kPatternWidth / kCellCount;
constexpr int kCellHeight = 20;
constexpr int kBlockSize = 40;
constexpr int kBlockY = 120;
constexpr int kBlockSteps = kPatternWidth / kBlockSize;
// The frame numbers the cells hold: a frame's number modulo this.
constexpr unsigned kFrameNumberModulus = 1u << kCellCount;

struct Yuv {
    uint8_t y, u, v;
};
struct Color {
    uint8_t r, g, b;
};

// Studio-range BT.601 values, the range a camera's YUYV uses.
constexpr Yuv kWhite{235, 128, 128};
constexpr Yuv kBlack{16, 128, 128};
constexpr Yuv kGrey{128, 128, 128};
constexpr Yuv kRed{81, 90, 240};

inline int blockX(unsigned frame) { return kBlockSize * static_cast<int>(frame % kBlockSteps); }

// The YUV of pattern pixel (x, y), 0 <= x < 320, 0 <= y < 240, in frame n.
inline Yuv patternYuv(unsigned frame, int x, int y) {
    if (y < 2 * kCellHeight) {
        bool bit = (frame >> (x / kCellWidth)) & 1u;
        if (y >= kCellHeight) bit = !bit;
        return bit ? kWhite : kBlack;
    }
    const int bx = blockX(frame);
    if (x >= bx && x < bx + kBlockSize && y >= kBlockY && y < kBlockY + kBlockSize) return kRed;
    return kGrey;
}

// The RGB that BT.601 (studio range, as OpenCV's YUYV conversion) gives for a YUV value.
inline Color toRgb(Yuv c) {
    const double y = 1.164 * (c.y - 16), u = c.u - 128, v = c.v - 128;
    auto clamp = [](double value) {
        return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
    };
    return Color{clamp(y + 1.596 * v), clamp(y - 0.391 * u - 0.813 * v), clamp(y + 2.018 * u)};
}

inline Color patternRgb(unsigned frame, int x, int y) { return toRgb(patternYuv(frame, x, y)); }

// The frame number (mod 65536) of a picture of the pattern at 320 x 240, or -1 when it shows none.
// pixels points at the picture's top-left pixel, pixelBytes apart (3 for RGB or BGR, 1 for grey)
// in rows rowBytes apart; only the brightness of the cells counts, so the channel order does not.
// A window's screenshot with the camera view at its origin: (uint8_t*)pixels.data(), width * 3.
inline long decodeFrameNumber(const uint8_t* pixels, size_t rowBytes, size_t pixelBytes = 3) {
    auto level = [&](int x, int y) {
        const uint8_t* p = pixels + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * pixelBytes;
        int sum = 0;
        for (size_t c = 0; c < pixelBytes; ++c) sum += p[c];
        return sum / static_cast<int>(pixelBytes);
    };
    // Clearly dark or clearly bright, or not the pattern at all.
    auto bit = [](int value) { return value > 192 ? 1 : value < 64 ? 0 : -1; };
    long frame = 0;
    for (int i = 0; i < kCellCount; ++i) {
        const int x = i * kCellWidth + kCellWidth / 2;
        const int upper = bit(level(x, kCellHeight / 2));
        const int lower = bit(level(x, kCellHeight + kCellHeight / 2));
        if (upper < 0 || lower < 0 || upper == lower) return -1;
        frame |= static_cast<long>(upper) << i;
    }
    return frame;
}

}  // namespace fakeCamera
