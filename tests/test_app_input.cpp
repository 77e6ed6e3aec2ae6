// The program as an operator drives it: keys and mouse sent to its window on its own X server,
// the effect read from the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appProcess.h"

TEST(App_Input, DraggedCornerSavedWithLIsWhereTheNextStartHasIt) {
    AppProcess app;
    ASSERT_TRUE(app.start());
    // Corner 1 sits at the window's origin; the press grabs it and the drag takes it to (30, 20).
    app.mouseMove(0, 0);
    app.mouseDown(1);
    app.mouseMove(15, 10);
    app.mouseMove(30, 20);
    app.mouseUp(1);
    // The corner's disc is drawn where the drag left it, and no longer at the origin.
    const Rgb blue = hexRgb(0x3344FF);
    int w = 0, h = 0;
    std::vector<Rgb> shot;
    EXPECT_TRUE(app.waitUntil([&] {
        shot = app.screenshot(w, h);
        return w == 1024 && shot[20 * w + 30] == blue && shot[1 * w + 1] != blue;
    }));
    app.key("l");
    app.settle();
    EXPECT_TRUE(app.running());
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);

    // The next start reads the saved corner and draws it there.
    const std::string saved = readTextFile(app.configPath());
    EXPECT_NE(saved.find("<X1>30</X1>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Y1>20</Y1>"), std::string::npos) << saved;
    AppProcess next;
    std::ofstream(next.configPath()) << saved;
    ASSERT_TRUE(next.start());
    shot = next.screenshot(w, h);
    EXPECT_EQ(shot[20 * w + 30], blue);
    next.key("Escape");
    EXPECT_EQ(next.waitExit(), 0);
}

// The tracker's and the marker set's keys, and the keypad's delete, whose toolkit code equals "o",
// neither save nor switch the window; the program goes on taking keys afterwards.
TEST(App_Input, TrackerKeysAndTheSpecialKeyCodedAsOLeaveTheFileAndTheWindowAlone) {
    AppProcess app;
    ASSERT_TRUE(app.start());
    for (const char* key : {"1", "2", "3", "4", "a", "z", "s", "x", "d", "c", "f", "v", "g", "b", "h", "n", "u",
                            "KP_Delete", "Right", "Down"})
        app.key(key);
    app.settle(500);
    EXPECT_FALSE(std::filesystem::exists(app.configPath()));
    AppProcess::Geometry g = app.geometry();
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);

    app.key("i");
    EXPECT_TRUE(app.waitUntil([&] { return app.geometry().width > 1024; }));
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
}

// Wheel notches (X buttons 4 to 7) are no presses: scrolling over the camera view picks no colour,
// and a scroll during a corner drag does not end it.
TEST(App_Input, WheelNotchesNeitherPickAColourNorEndADrag) {
    AppProcess app;
    std::ofstream(app.configPath()) << "<CONFIG>\n    <HUE>20</HUE>\n    <SAT>30</SAT>\n    <BRI>40</BRI>\n</CONFIG>\n";
    ASSERT_TRUE(app.start());
    auto scroll = [&app] {
        for (int button : {4, 5, 6, 7}) {
            app.mouseDown(button);
            app.mouseUp(button);
        }
    };
    // The camera view is black without a camera: a pick there would set hue, saturation and brightness to 0.
    app.mouseMove(160, 120);
    scroll();
    app.mouseMove(0, 0);
    app.mouseDown(1);
    app.mouseMove(15, 10);
    scroll();
    app.mouseMove(30, 20);
    app.mouseUp(1);
    app.settle();
    app.key("o");
    app.key("l");
    app.settle();
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
    const std::string saved = readTextFile(app.configPath());
    EXPECT_NE(saved.find("<HUE>20</HUE>\n    <SAT>30</SAT>\n    <BRI>40</BRI>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<X1>30</X1>\n    <Y1>20</Y1>"), std::string::npos) << saved;
}
