// The program as a user starts it: its window, full screen on "i", and escape.
#include <gtest/gtest.h>

#include <filesystem>

#include "appProcess.h"

TEST(App_Shell, OpensA1024x768WindowAndEndsOnEscapeWithStatusZero) {
    AppProcess app;
    // Arguments on the command line change nothing.
    ASSERT_TRUE(app.start({"--fullscreen", "-geometry", "100x100"}));
    AppProcess::Geometry g = app.geometry();
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
}

TEST(App_Shell, FullScreenTwiceReturnsToTheWindowWhereItWas) {
    AppProcess app;
    ASSERT_TRUE(app.start());
    AppProcess::Geometry before = app.geometry();
    app.key("i");
    app.waitUntil([&] { return app.geometry().width > 1024; });
    AppProcess::Geometry full = app.geometry();
    EXPECT_GT(full.width, 1024);
    EXPECT_GT(full.height, 768);
    app.key("i");
    app.waitUntil([&] { return app.geometry().width == 1024; });
    AppProcess::Geometry after = app.geometry();
    EXPECT_EQ(after.width, 1024);
    EXPECT_EQ(after.height, 768);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
}

TEST(App_Shell, UpperCaseAndSpecialKeysWithTheSameCodesDoNothing) {
    AppProcess app;
    ASSERT_TRUE(app.start());
    // "I", and page down and insert, whose toolkit codes equal "i" and "l".
    for (const char* key : {"I", "O", "L", "Next", "Insert"}) app.key(key);
    app.settle(500);
    AppProcess::Geometry g = app.geometry();
    EXPECT_EQ(g.width, 1024);
    EXPECT_EQ(g.height, 768);
    EXPECT_FALSE(std::filesystem::exists(app.configPath()));
    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
}
