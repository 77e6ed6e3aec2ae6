// Drawing, read back from a real GL window: the blob finder's boxes and outlines, scaled and anchored,
// and the marker's discs and bars in the projection area beyond x 1024.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "atopaDebuxos.h"
#include "glTestWindow.h"
#include "imageProjection.h"
#include "linea.h"
#include "ofGraphics.h"

namespace {
// Room for the projection area's first marks, right of the 1024-pixel window.
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 800;
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};
const Rgb kBox = hexRgb(0xDD00CC);
const Rgb kOutline = hexRgb(0x00FFFF);

struct Box {
    int x0, y0, x1, y1;  // x1, y1 one past the last pixel
    bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.x0 << ", " << b.x1 << ") x [" << b.y0 << ", " << b.y1 << ")";
}

// The smallest box that holds every pixel that is not black; empty (0, 0, 0, 0) when there is none.
Box litBounds(const GlTestWindow& w) {
    Box b{w.width(), w.height(), 0, 0};
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x)
            if (w.at(x, y) != kBlack) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b.x1 == 0 ? Box{0, 0, 0, 0} : b;
}

std::array<GLfloat, 16> modelView() {
    std::array<GLfloat, 16> m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// A finder that has found the filled 10 x 10 square at columns 100-109, rows 50-59 of a 320 x 240 mask.
class FinderDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
        window = &GlTestWindow::begin(kWindowWidth, kWindowHeight);
        mask.allocate(320, 240);
        mask.set(0);
        mask.getCvImage()(cv::Rect(100, 50, 10, 10)).setTo(255);
        mask.flagImageChanged();
        ASSERT_EQ(finder.findContours(mask, 50, 320 * 240 / 2, 10, false, true), 1);
    }

    // The square drawn as a box at (x, y), size s x s: its magenta top edge, with the cyan outline,
    // an open polyline that leaves the top side out, over the other sides, and the inside empty.
    void expectSquareAt(int x, int y, int s) {
        window->read();
        EXPECT_EQ(litBounds(*window), (Box{x, y, x + s, y + s}));
        EXPECT_EQ(window->count(kBox, x + 1, y, x + s - 1, y + 1), s - 2);
        EXPECT_EQ(window->at(x, y + s / 2), kOutline);
        EXPECT_EQ(window->at(x + s / 2, y + s / 2), kBlack);
        EXPECT_GE(window->count(kOutline, x, y + s - 2, x + s, y + s), s - 2);
    }

    GlTestWindow* window = nullptr;
    ofxCvGrayscaleImage mask;
    atopaDebuxos finder;
};

TEST_F(FinderDrawing, DrawsTheBoxAndOutlineAtItsPlace) {
    finder.draw(640, 0, 320, 240);
    expectSquareAt(740, 50, 10);
}

TEST_F(FinderDrawing, ScalesIntoTheTargetRectangle) {
    finder.draw(0, 0, 640, 480);
    expectSquareAt(200, 100, 20);
}

// Every overload lands on the four-argument draw at the input's size.
TEST_F(FinderDrawing, OverloadsDrawAtTheInputSize) {
    struct Overload {
        void (*draw)(atopaDebuxos&);
        int x, y;
    };
    const Overload overloads[] = {
        {[](atopaDebuxos& f) { f.draw(); }, 100, 50},
        {[](atopaDebuxos& f) { f.draw(400.0f, 300.0f); }, 500, 350},
        {[](atopaDebuxos& f) { f.draw(ofVec3f(400, 300, 0)); }, 500, 350},
        {[](atopaDebuxos& f) { f.draw(ofRectangle(400, 300, 640, 480)); }, 600, 400},
    };
    for (const Overload& o : overloads) {
        window = &GlTestWindow::begin(kWindowWidth, kWindowHeight);
        o.draw(finder);
        window->read();
        EXPECT_EQ(window->at(o.x + 2, o.y), kBox) << o.x << ", " << o.y;
        EXPECT_EQ(window->at(o.x, o.y + 4), kOutline) << o.x << ", " << o.y;
    }
}

struct AnchorCase {
    const char* name;
    void (*anchor)(atopaDebuxos&);
    float x, y, w, h;
    int boxX, boxY, boxSize;
};
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class FinderDrawing_Anchor : public FinderDrawing, public ::testing::WithParamInterface<AnchorCase> {};

// The anchor offset is subtracted in window pixels, after the scale: it is not scaled itself.
TEST_P(FinderDrawing_Anchor, ShiftsTheOriginUnscaled) {
    const AnchorCase& c = GetParam();
    c.anchor(finder);
    finder.draw(c.x, c.y, c.w, c.h);
    expectSquareAt(c.boxX, c.boxY, c.boxSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinderDrawing_Anchor,
    ::testing::Values(
        // Half of the drawn 640 x 480: the origin moves by (-320, -240) to (80, 60).
        AnchorCase{"Percent", [](atopaDebuxos& f) { f.setAnchorPercent(0.5f, 0.5f); }, 400, 300, 640, 480, 280, 160,
                   20},
        AnchorCase{"PointInPixels", [](atopaDebuxos& f) { f.setAnchorPoint(10, 20); }, 100, 100, 320, 240, 190, 130,
                   10},
        AnchorCase{"PixelsUnderScale", [](atopaDebuxos& f) { f.setAnchorPoint(10, 20); }, 100, 100, 640, 480, 290,
                   180, 20},
        AnchorCase{"Reset",
                   [](atopaDebuxos& f) {
                       f.setAnchorPercent(0.5f, 0.5f);
                       f.resetAnchor();
                   },
                   640, 0, 320, 240, 740, 50, 10},
        // The kit's float version is not the finder's: it changes nothing.
        AnchorCase{"KitFloatPointIgnored",
                   [](atopaDebuxos& f) { static_cast<ofBaseDraws&>(f).setAnchorPoint(10.0f, 20.0f); }, 640, 0, 320,
                   240, 740, 50, 10}),
    [](const ::testing::TestParamInfo<AnchorCase>& info) { return info.param.name; });

TEST(FinderDrawing_State, NothingBeforeTheFirstSearchAndStyleKept) {
    if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
    GlTestWindow& window = GlTestWindow::begin(kWindowWidth, kWindowHeight);
    atopaDebuxos finder;
    ofSetColor(10, 20, 30);
    ofFill();
    std::array<GLfloat, 16> before = modelView();
    finder.draw(640, 0, 320, 240);
    finder.draw();
    window.read();
    EXPECT_EQ(litBounds(window), (Box{0, 0, 0, 0}));
    EXPECT_EQ(modelView(), before);
    EXPECT_TRUE(ofGetFill());
    const ofColor& c = ofGetStyle().color;
    EXPECT_EQ((std::array<int, 4>{c.r, c.g, c.b, c.a}), (std::array<int, 4>{10, 20, 30, 255}));
}

TEST_F(FinderDrawing, ColourFillAndMatrixAreRestored) {
    ofSetColor(10, 20, 30);
    ofFill();
    glTranslatef(3, 4, 0);
    std::array<GLfloat, 16> before = modelView();
    finder.draw(640, 0, 320, 240);
    EXPECT_EQ(modelView(), before);
    EXPECT_TRUE(ofGetFill());
    const ofColor& c = ofGetStyle().color;
    EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{10, 20, 30}));
    // The restored colour is the one OpenGL draws with.
    glLoadIdentity();
    ofRect(0, 0, 4, 4);
    window->read();
    EXPECT_EQ(window->at(1, 1), (Rgb{10, 20, 30}));
}

// A marker at (1344, 192) with a 128 x 128 projected box.
class MarkerDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GlTestWindow::available()) GTEST_SKIP() << "no X display";
        window = &GlTestWindow::begin(kWindowWidth, kWindowHeight);
        marker.set(ofVec3f(1344, 192, 0), ofRectangle(256, 128, 128, 128));
        marker.setUpdated(true);
    }

    // One mark: a circle of radius 5 at (x, 192), a bar at x from y 128 to 256, nothing around them.
    // Filled, the disc is opaque white; outlined, its inside stays black and the smoothed ring is lit.
    void expectMark(int x, bool filled) {
        EXPECT_EQ(window->at(x - 2, 192), filled ? kWhite : kBlack) << x;
        if (filled) {
            EXPECT_EQ(window->at(x - 3, 192 - 3), kWhite) << x;
        }
        for (Rgb c : {window->at(x - 5, 192), window->at(x + 4, 192), window->at(x - 1, 187)}) {
            EXPECT_TRUE(filled ? c == kWhite : c != kBlack) << x;
        }
        EXPECT_EQ(window->count(kWhite, x, 130, x + 1, 255), 125) << x;
        EXPECT_EQ(window->count(kBlack, x, 120, x + 1, 127), 7) << x;
        EXPECT_EQ(window->count(kBlack, x, 258, x + 1, 270), 12) << x;
        EXPECT_EQ(window->count(kBlack, x - 8, 130, x - 1, 182), 7 * 52) << x;
        EXPECT_EQ(window->count(kBlack, x + 2, 200, x + 9, 255), 7 * 55) << x;
        EXPECT_EQ(window->count(kBlack, x - 8, 192, x - 6, 193), 2) << x;
        EXPECT_EQ(window->count(kBlack, x + 6, 192, x + 8, 193), 2) << x;
    }

    GlTestWindow* window = nullptr;
    linea marker;
};

TEST_F(MarkerDrawing, TwoWhiteMarksOneBoxWidthApart) {
    marker.draw();
    window->read();
    expectMark(1344, true);
    expectMark(1216, true);
    // Nothing but the two marks.
    EXPECT_EQ(litBounds(*window), (Box{1211, 128, 1349, 257}));
    EXPECT_EQ(window->count(kBlack, 1222, 0, 1338, kWindowHeight), (1338 - 1222) * kWindowHeight);
}

// The marker leaves the fill mode to its caller: without fill its circles are rings.
TEST_F(MarkerDrawing, CirclesFollowTheCallersFillMode) {
    ofNoFill();
    marker.draw();
    window->read();
    expectMark(1344, false);
    expectMark(1216, false);
}

TEST_F(MarkerDrawing, BlendingAndSmoothingAreOffAfterwards) {
    ofEnableAlphaBlending();
    ofEnableSmoothing();
    marker.draw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

// The second mark of a blob near the left edge lands inside the window's first 1024 pixels.
TEST_F(MarkerDrawing, SecondMarkCanFallLeftOfTheProjectionArea) {
    imageProjection set;
    set.setup();
    set.reset();
    set.creaDebuxos(ofVec3f(50, 30, 0), ofRectangle(20, 10, 60, 45));
    set.draw();
    window->read();
    EXPECT_EQ(window->at(1184, 96), kWhite);
    EXPECT_EQ(window->at(992, 96), kWhite);
    EXPECT_EQ(window->at(1088, 96), kBlack);
}

TEST_F(MarkerDrawing, EmptySetDrawsNothingAndKeepsTheState) {
    imageProjection set;
    set.setup();
    ofEnableAlphaBlending();
    set.draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    ofDisableAlphaBlending();
    window->read();
    EXPECT_EQ(litBounds(*window), (Box{0, 0, 0, 0}));
}
}  // namespace
