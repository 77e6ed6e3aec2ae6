// The debug display of one frame, read back from a real GL window.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glTestWindow.h"
#include "trackerFixture.h"

namespace {
// The value lines' colour; the tests pick out text pixels by exact equality with it.
constexpr int kText = 0x777777;
// Baselines of the six value lines, 20 px apart, each drawn from x = 10.
const int kBaselines[6] = {260, 280, 300, 320, 340, 360};

class DisplayTest : public TrackerTest {
protected:
    void SetUp() override {
        // The skip comes before the fixture's own SetUp, so nothing of the tracker is set up when
        // no window can be opened.
        if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
        TrackerTest::SetUp();
    }
    // One displayed frame: the tracker's views, then the quadrilateral unless withQuad is false,
    // read back from a 1024 x 768 window; the returned window holds its pixels until the next
    // begin.
    GlTestWindow& frame(bool withQuad = true) {
        GlTestWindow& w = GlTestWindow::begin(1024, 768);
        tracker.draw();
        if (withQuad) tracker.drawWarpIn();
        w.read();
        return w;
    }
};

// A line's cell reaches 11 rows above its baseline and 3 below, 8 px per character from x = 10;
// for the first line and one character, that is rows 249 to 263 and columns 10 to 17.
bool inTextCell(int x, int y, int chars) {
    for (int b : kBaselines)
        if (y >= b - 11 && y <= b + 3 && x >= 10 && x < 10 + 8 * chars) return true;
    return false;
}
}  // namespace

TEST_F(DisplayTest, Display_ImagesStandAtTheirPlaces) {
    std::vector<unsigned char> f = gradientFrame();
    // The camera image is expected at the origin, the grey warped image 320 px to its right, and
    // the mask another 320 px on, all 320 x 240.
    tracker.setupHsbValues(0, 0, 0, 180, 255, 255);  // everything matches: the mask is white
    feed(f);
    // The program's frames after the first start with blending on, as the value lines leave it.
    for (bool blending : {false, true}) {
        GlTestWindow& w = GlTestWindow::begin(1024, 768);
        if (blending) {
            ofEnableAlphaBlending();
            tracker.colorImg.draw(0, 0);
            EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "an image leaves blending as it found it";
        }
        tracker.draw();
        w.read();
        for (int y : {10, 120, 230})
            for (int x : {10, 160, 310}) {
                // The frame is packed RGB, 320 px a row: (10, 10) reads bytes 9630 to 9632.
                const unsigned char* p = &f[(y * 320 + x) * 3];
                EXPECT_EQ(w.at(x, y), (Rgb{p[0], p[1], p[2]})) << x << "," << y << " blending " << blending;
                uint8_t g = tracker.grayWarped.getPixels()[y * 320 + x];
                EXPECT_EQ(w.at(320 + x, y), (Rgb{g, g, g})) << x << "," << y << " blending " << blending;
                EXPECT_EQ(w.at(640 + x, y), (Rgb{255, 255, 255})) << x << "," << y << " blending " << blending;
            }
        // The pixel at (960, 10) lies right of the third view, and row 240 lies below the views
        // but above the first text cell, which starts at row 249.
        EXPECT_EQ(w.at(960, 10), (Rgb{0, 0, 0}));
        EXPECT_EQ(w.at(10, 240), (Rgb{0, 0, 0}));
    }
}

TEST_F(DisplayTest, Display_ViewFlagsChangeOnlyTheImageAtTheOrigin) {
    feed(gradientFrame());
    GlTestWindow& w = frame(false);
    // Samples the grey and mask views, x 330 to 959 every 37 px, to show that the flags leave them
    // as they were.
    std::vector<Rgb> right;
    for (int x = 330; x < 960; x += 37) right.push_back(w.at(x, 100));

    tracker.bShowCamera = false;
    tracker.bShowHue = true;
    w = frame(false);
    for (int x : {20, 150, 300}) {
        uint8_t h = tracker.hueImg.getPixels()[100 * 320 + x];
        EXPECT_EQ(w.at(x, 100), (Rgb{h, h, h}));
    }
    size_t i = 0;
    for (int x = 330; x < 960; x += 37) EXPECT_EQ(w.at(x, 100), right[i++]);

    tracker.bShowHue = false;
    tracker.bShowHsv = true;
    w = frame(false);
    int fullRed = 0;
    // One pixel in nine of the origin view is sampled; none may have full red once the HSV view
    // replaces the hue view.
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3) fullRed += w.at(x, y).r == 255;
    EXPECT_EQ(fullRed, 0);
}

TEST_F(DisplayTest, Display_ValueLinesOnlyInTheirCells) {
    GlTestWindow& w = frame(false);
    // Character counts of the value lines: 13 characters make a cell 104 px wide.
    const int lengths[6] = {13, 13, 13, 19, 19, 19};  // "Hue: 5 (a, z)" ... "Bri Ancho: 5 (h, n)"
    int inside[6] = {};
    // Every text-coloured pixel in rows 240 to 399 and columns 0 to 399 must fall in some line's
    // cell; each line must hold more than 20 of them, so that none is left blank.
    int outside = 0;
    for (int y = 240; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            if (w.at(x, y) != hexRgb(kText)) continue;
            bool found = false;
            for (int k = 0; k < 6; ++k)
                if (y >= kBaselines[k] - 11 && y <= kBaselines[k] + 3 && x >= 10 && x < 10 + 8 * lengths[k]) {
                    ++inside[k];
                    found = true;
                }
            if (!found) ++outside;
        }
    EXPECT_EQ(outside, 0);
    for (int k = 0; k < 6; ++k) EXPECT_GT(inside[k], 20) << "line " << k + 1;
    EXPECT_TRUE(inTextCell(10, 249, 1));
}

TEST_F(DisplayTest, Display_NegativeValueShowsItsMinusSign) {
    // Captures the first line's cells, 14 characters wide, for "Hue: -7 (a, z)", then draws that
    // string directly into a fresh window to compare pixel by pixel.
    tracker.setupHsbValues(-7, 300, 5, 5, 5, 5);
    GlTestWindow& w = frame(false);
    std::vector<Rgb> shown;
    for (int y = 249; y <= 263; ++y)
        for (int x = 10; x < 10 + 8 * 14; ++x) shown.push_back(w.at(x, y));

    GlTestWindow::begin(1024, 768);
    ofSetHexColor(kText);
    ofDrawBitmapString("Hue: -7 (a, z)", 10, 260);
    w.read();
    size_t i = 0;
    int differing = 0;
    for (int y = 249; y <= 263; ++y)
        for (int x = 10; x < 10 + 8 * 14; ++x) differing += w.at(x, y) != shown[i++];
    EXPECT_EQ(differing, 0);
}

// The value lines come from a texture remade when a value changes; they must be the very pixels of
// the glyphs drawn one by one, before and after a change, also one that lengthens a line.
TEST_F(DisplayTest, Display_ValueLinesAreTheGlyphsDrawnDirectly) {
    auto lines = [](GlTestWindow& w) {
        std::vector<Rgb> shown;
        for (int y = 240; y < 400; ++y)
            for (int x = 0; x < 400; ++x) shown.push_back(w.at(x, y));
        return shown;
    };
    auto differing = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    auto direct = [&](const std::vector<std::string>& texts) {
        GlTestWindow& w = GlTestWindow::begin(1024, 768);
        ofSetHexColor(kText);
        for (size_t k = 0; k < texts.size(); ++k) ofDrawBitmapString(texts[k], 10, static_cast<float>(kBaselines[k]));
        w.read();
        return lines(w);
    };
    std::vector<std::string> texts = {"Hue: 5 (a, z)",       "Sat: 9 (s, x)",       "Bri: 5 (d, c)",
                                      "Hue Ancho: 5 (f, v)", "Sat Ancho: 5 (g, b)", "Bri Ancho: 5 (h, n)"};
    tracker.setupHsbValues(5, 9, 5, 5, 5, 5);
    EXPECT_EQ(differing(lines(frame(false)), direct(texts)), 0);
    // A second frame with unchanged values must reuse the texture, so the count of remakes stays
    // the same.
    long remakes = tracker.valueLines.remakeCount();
    EXPECT_EQ(differing(lines(frame(false)), direct(texts)), 0);
    EXPECT_EQ(tracker.valueLines.remakeCount(), remakes);

    // 's' raises Sat from 9 to 10, which lengthens its line by one character; 'n' lowers Bri Ancho
    // from 5 to 4.
    tracker.keyPressed('s');
    texts[1] = "Sat: 10 (s, x)";
    EXPECT_EQ(differing(lines(frame(false)), direct(texts)), 0);
    EXPECT_EQ(tracker.valueLines.remakeCount(), remakes + 1);
    tracker.keyPressed('n');
    texts[5] = "Bri Ancho: 4 (h, n)";
    EXPECT_EQ(differing(lines(frame(false)), direct(texts)), 0);
}

TEST_F(DisplayTest, Display_DefaultQuadrilateralLiesOnTheViewsBorder) {
    GlTestWindow& w = frame();
    Rgb green = hexRgb(0x33DD44), blue = hexRgb(0x3344FF);
    // The outline along the top and left edges, clear of the discs.
    EXPECT_EQ(w.at(160, 0), green);
    EXPECT_EQ(w.at(0, 120), green);
    EXPECT_EQ(w.count(green, 20, 0, 300, 2), 280);
    // Discs of radius 5 on the corners; of the one at (0, 0) only the quarter inside the window.
    EXPECT_EQ(w.at(2, 2), blue);
    EXPECT_EQ(w.at(318, 2), blue);
    EXPECT_EQ(w.at(318, 238), blue);
    EXPECT_EQ(w.at(2, 238), blue);
    // A full disc of radius 5 covers about 78 pixels, so the quarter inside the window is about
    // 20; the bounds 12 and 30 leave room for rasterisation.
    int quarter = w.count(blue, 0, 0, 8, 8);
    EXPECT_GT(quarter, 12);
    EXPECT_LT(quarter, 30);
    EXPECT_EQ(w.count(blue, 6, 6, 314, 234), 0);
}

TEST_F(DisplayTest, Display_DraggedCornerIsDrawnOverTheWarpedImage) {
    tracker.warpSrc[1].set(400, 100);
    feed(gradientFrame());
    GlTestWindow& w = frame();
    Rgb blue = hexRgb(0x3344FF);
    // The moved corner's disc has radius 5: it covers 3 px right of its centre, but not 7 px.
    EXPECT_EQ(w.at(400, 100), blue);
    EXPECT_EQ(w.at(403, 100), blue);
    EXPECT_NE(w.at(407, 100), blue);
    // The outline from (0, 0) to (400, 100) crosses x = 360 near y = 90.
    EXPECT_GT(w.count(hexRgb(0x33DD44), 359, 87, 361, 93), 0);
}
