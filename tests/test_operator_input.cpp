// The operator's keys and mouse on the tracker: the value keys and their bounds, the view keys, the
// keys that act nowhere, the corner grab and drag, and the colour pick from a known frame.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <climits>
#include <sstream>
#include <string>

#include "trackerFixture.h"

namespace {
using Values = std::array<int, 6>;

Values values(const colorTracking& t) { return {t.hue, t.sat, t.bri, t.anchoHue, t.anchoSat, t.anchoBri}; }

void setValues(colorTracking& t, const Values& v) { t.setupHsbValues(v[0], v[1], v[2], v[3], v[4], v[5]); }

// Everything the handlers may change, as text, so that a failure shows what moved.
std::string describe(const colorTracking& t) {
    std::ostringstream out;
    out << "values";
    for (int v : values(t)) out << ' ' << v;
    out << " | views " << t.bShowCamera << t.bShowHsv << t.bShowHue << t.bShowSat << " | corners";
    for (int i = 0; i < 4; ++i) out << " (" << t.warpSrc[i].x << ',' << t.warpSrc[i].y << ',' << t.warpSrc[i].z << ')';
    out << " | selected " << t.selectedCorner << " dragging " << t.bDragging;
    return out.str();
}

void expectCorner(const colorTracking& t, int i, float x, float y, float z = 0) {
    SCOPED_TRACE("corner " + std::to_string(i + 1));
    EXPECT_EQ(t.warpSrc[i].x, x);
    EXPECT_EQ(t.warpSrc[i].y, y);
    EXPECT_EQ(t.warpSrc[i].z, z);
}

// Hue, saturation and brightness of one pixel of a frame, converted on its own.
std::array<int, 3> hsvOf(const std::vector<unsigned char>& frame, int x, int y) {
    cv::Mat rgb(1, 1, CV_8UC3, const_cast<unsigned char*>(&frame[(y * 320 + x) * 3]));
    cv::Mat hsv;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    cv::Vec3b p = hsv.at<cv::Vec3b>(0, 0);
    return {p[0], p[1], p[2]};
}

// Colour values no pick can give (a pick gives 0 to 255), so any pick shows.
constexpr Values kUnpickable = {-1, -1, -1, 7, 8, 9};

class InputTest : public TrackerTest {
protected:
    void SetUp() override {
        TrackerTest::SetUp();
        frame = gradientFrame();
        feed(frame);
    }
    void click(int x, int y, int button = 0) {
        tracker.mousePressed(x, y, button);
        tracker.mouseReleased(x, y, button);
    }
    std::vector<unsigned char> frame;
};
}  // namespace

// ---- Keys ----

TEST_F(InputTest, Keys_StepEachValueByOneWithinItsBounds) {
    struct Row {
        int index;
        char up;
        char down;
        int highest;
    };
    const Row rows[] = {{0, 'a', 'z', 180}, {1, 's', 'x', 250}, {2, 'd', 'c', 250},
                        {3, 'f', 'v', 180}, {4, 'g', 'b', 100}, {5, 'h', 'n', 100}};
    // The other values sit at their own levels, to show that each key steps one value only.
    const Values others = {10, 20, 30, 40, 50, 60};
    for (const Row& r : rows) {
        const int h = r.highest;
        struct Step {
            int start;
            char key;
            int expected;
        };
        const Step steps[] = {
            {5, r.up, 6},           {5, r.down, 4},
            {h - 1, r.up, h},       {h, r.up, h},
            {1, r.down, 0},         {0, r.down, 0},
            // Loaded outside the bounds: back from one side only.
            {300, r.up, h},         {300, r.down, 299},
            {-7, r.down, 0},        {-7, r.up, -6},
            // No step overflows.
            {INT_MAX, r.up, h},     {INT_MAX, r.down, INT_MAX - 1},
            {INT_MIN, r.down, 0},   {INT_MIN, r.up, INT_MIN + 1},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string("key '") + s.key + "' on " + std::to_string(s.start));
            Values before = others;
            before[r.index] = s.start;
            Values after = others;
            after[r.index] = s.expected;
            setValues(tracker, before);
            tracker.keyPressed(s.key);
            EXPECT_EQ(values(tracker), after);
        }
    }
}

TEST_F(InputTest, Keys_ChooseExactlyOneView) {
    struct Case {
        const char* keys;
        std::array<bool, 4> camHsvHueSat;
    };
    const Case cases[] = {
        {"", {true, false, false, false}},  {"1", {true, false, false, false}},
        {"2", {false, true, false, false}}, {"3", {false, false, true, false}},
        {"4", {false, false, false, true}}, {"24", {false, false, false, true}},
        {"42", {false, true, false, false}}, {"321", {true, false, false, false}},
        {"33", {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("keys \"") + c.keys + "\"");
        tracker.keyPressed('1');
        for (const char* k = c.keys; *k; ++k) tracker.keyPressed(*k);
        std::array<bool, 4> flags = {tracker.bShowCamera, tracker.bShowHsv, tracker.bShowHue, tracker.bShowSat};
        EXPECT_EQ(flags, c.camHsvHueSat);
    }
}

// Every character and special key outside the tracker's table, among them "A", "0", "5", "e", "{",
// the arrows (whose toolkit codes equal "d" to "g"), and "p", whose dialog changes nothing here.
TEST_F(InputTest, Keys_OutsideTheTableChangeNothing) {
    const std::string acting = "1234azsxdcfvgbhn";
    setValues(tracker, {90, 120, 130, 40, 50, 60});
    tracker.keyPressed('3');
    const std::string before = describe(tracker);
    for (int key = 0; key < OF_KEY_SPECIAL + 256; ++key) {
        if (key < OF_KEY_SPECIAL && acting.find(static_cast<char>(key)) != std::string::npos) continue;
        SCOPED_TRACE("key code " + std::to_string(key));
        tracker.keyPressed(key);
        ASSERT_EQ(describe(tracker), before);
    }
}

// ---- Corner grab and drag ----

TEST_F(InputTest, Press_GrabsACornerWithin9PixelsOnBothAxes) {
    tracker.setupWarpValues(100, 100, 320, 0, 320, 240, 0, 240);
    struct Case {
        int x, y;
        bool grabs;
    };
    const Case cases[] = {
        {100, 100, true}, {109, 91, true},  {91, 109, true},  {91, 91, true},   {109, 109, true},
        {110, 100, false}, {100, 90, false}, {90, 100, false}, {100, 110, false}, {110, 110, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("press at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        tracker.selectedCorner = 2;
        tracker.mousePressed(c.x, c.y, 0);
        EXPECT_EQ(tracker.bDragging, c.grabs);
        EXPECT_EQ(tracker.selectedCorner, c.grabs ? 0 : 2);
        tracker.mouseReleased(c.x, c.y, 0);
        // A press and a release with no motion between them leave the corner where it was.
        expectCorner(tracker, 0, 100, 100);
    }
}

TEST_F(InputTest, Press_OnADefaultCornerGrabsItAndPicksNoColour) {
    struct Case {
        int x, y, corner;
    };
    const Case cases[] = {{5, 5, 0}, {315, 5, 1}, {315, 235, 2}, {5, 235, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("press at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        setValues(tracker, kUnpickable);
        tracker.mousePressed(c.x, c.y, 0);
        EXPECT_TRUE(tracker.bDragging);
        EXPECT_EQ(tracker.selectedCorner, c.corner);
        EXPECT_EQ(values(tracker), kUnpickable);
        tracker.mouseReleased(c.x, c.y, 0);
    }
}

TEST_F(InputTest, Press_WithinReachOfSeveralCornersGrabsTheLastInCornerOrder) {
    tracker.setupWarpValues(100, 100, 110, 110, 300, 20, 20, 200);
    tracker.mousePressed(105, 105, 0);
    EXPECT_EQ(tracker.selectedCorner, 1);
    tracker.mouseReleased(105, 105, 0);

    tracker.setupWarpValues(50, 50, 50, 50, 50, 50, 50, 50);
    tracker.mousePressed(50, 50, 0);
    EXPECT_EQ(tracker.selectedCorner, 3);
}

TEST_F(InputTest, Drag_MovesTheGrabbedCornerToThePointerUntilRelease) {
    tracker.setupWarpValues(100, 100, 320, 0, 320, 240, 0, 240);
    tracker.warpSrc[0].z = 3;
    // With no corner grabbed a drag moves nothing.
    tracker.mousePressed(160, 120, 0);
    tracker.mouseDragged(30, 30, 0);
    tracker.mouseReleased(30, 30, 0);
    expectCorner(tracker, 0, 100, 100, 3);

    // Grabbed 5 pixels to its left, the corner jumps to the pointer itself at the first drag.
    tracker.mousePressed(95, 100, 0);
    expectCorner(tracker, 0, 100, 100, 3);
    tracker.mouseDragged(95, 100, 0);
    expectCorner(tracker, 0, 95, 100, 3);
    tracker.mouseDragged(150, 130, 0);
    expectCorner(tracker, 0, 150, 130, 3);
    expectCorner(tracker, 1, 320, 0);
    expectCorner(tracker, 2, 320, 240);
    expectCorner(tracker, 3, 0, 240);

    tracker.mouseReleased(150, 130, 0);
    EXPECT_FALSE(tracker.bDragging);
    EXPECT_EQ(tracker.selectedCorner, 0);
    tracker.mouseDragged(10, 10, 0);
    expectCorner(tracker, 0, 150, 130, 3);
}

TEST_F(InputTest, Drag_OutsideTheImageAndTheWindowIsNotClamped) {
    tracker.mousePressed(5, 235, 0);
    tracker.mouseDragged(-50, 2000, 0);
    expectCorner(tracker, 3, -50, 2000);
    tracker.mouseDragged(5000, -300, 0);
    expectCorner(tracker, 3, 5000, -300);
    tracker.mouseReleased(5000, -300, 0);
    // Out of every press's reach now: a press where it was grabs nothing.
    tracker.mousePressed(5, 235, 0);
    EXPECT_FALSE(tracker.bDragging);
}

TEST_F(InputTest, Drag_ASecondButtonPicksNothingAndEitherReleaseEndsTheDrag) {
    setValues(tracker, kUnpickable);
    tracker.mousePressed(5, 5, 0);
    // Away from every corner: no pick while the drag is on.
    tracker.mousePressed(160, 120, 2);
    EXPECT_EQ(values(tracker), kUnpickable);
    EXPECT_TRUE(tracker.bDragging);
    EXPECT_EQ(tracker.selectedCorner, 0);
    // On a corner: that corner is the one dragged from now on.
    tracker.mousePressed(315, 235, 2);
    EXPECT_EQ(tracker.selectedCorner, 2);
    tracker.mouseDragged(200, 200, 2);
    expectCorner(tracker, 0, 0, 0);
    expectCorner(tracker, 2, 200, 200);

    tracker.mouseReleased(200, 200, 2);
    EXPECT_FALSE(tracker.bDragging);
    tracker.mouseDragged(50, 50, 0);
    tracker.mouseReleased(50, 50, 0);
    expectCorner(tracker, 0, 0, 0);
    expectCorner(tracker, 2, 200, 200);
    EXPECT_EQ(values(tracker), kUnpickable);
}

// ---- Colour pick ----

TEST_F(InputTest, Pick_TakesThePixelsThreeChannelsWhateverTheView) {
    // Corners out of reach, so that every position of the view picks.
    tracker.setupWarpValues(-100, -100, -100, -100, -100, -100, -100, -100);
    tracker.keyPressed('3');
    const int points[][2] = {{160, 120}, {7, 200}, {200, 7}, {0, 0}, {319, 0}, {0, 239}, {319, 239}};
    for (const auto& p : points) {
        SCOPED_TRACE("press at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")");
        setValues(tracker, kUnpickable);
        click(p[0], p[1]);
        std::array<int, 3> hsv = hsvOf(frame, p[0], p[1]);
        EXPECT_EQ(values(tracker), (Values{hsv[0], hsv[1], hsv[2], 7, 8, 9}));
    }
}

TEST_F(InputTest, Pick_OutsideTheCameraViewPicksNothing) {
    tracker.setupWarpValues(-100, -100, -100, -100, -100, -100, -100, -100);
    const int points[][2] = {{320, 120}, {160, 240}, {320, 240}, {1000, 700}, {-1, 120},
                             {160, -1},  {-1, -1},   {-320, 5},  {5000, -3}};
    for (const auto& p : points) {
        SCOPED_TRACE("press at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")");
        setValues(tracker, kUnpickable);
        click(p[0], p[1]);
        EXPECT_EQ(values(tracker), kUnpickable);
    }
}

TEST_F(InputTest, Pick_OfFullSaturationComesBackWithinBoundsByKeys) {
    feed(solidFrame(255, 0, 0));
    click(160, 120);
    ASSERT_EQ(tracker.sat, 255);
    ASSERT_EQ(tracker.bri, 255);
    tracker.keyPressed('s');
    EXPECT_EQ(tracker.sat, 250);
    tracker.keyPressed('d');
    EXPECT_EQ(tracker.bri, 250);

    click(160, 120);
    tracker.keyPressed('x');
    EXPECT_EQ(tracker.sat, 254);
    tracker.keyPressed('c');
    EXPECT_EQ(tracker.bri, 254);
}
