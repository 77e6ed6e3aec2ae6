// What a user sees on starting the program without a camera.
#include <gtest/gtest.h>

#include "appProcess.h"

TEST(App_Display, WithoutCameraShowsBlackImagesValueLinesAndQuadrilateral) {
    AppProcess app;
    ASSERT_TRUE(app.start());
    int w = 0, h = 0;
    std::vector<Rgb> shot = app.screenshot(w, h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * w + x]; };
    auto count = [&](Rgb c, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == c;
        return n;
    };
    const Rgb black{0, 0, 0}, text = hexRgb(0x777777), green = hexRgb(0x33DD44), blue = hexRgb(0x3344FF);

    // The three images are black inside, clear of the quadrilateral.
    EXPECT_EQ(count(black, 8, 8, 312, 232), 304 * 224);
    EXPECT_EQ(count(black, 330, 0, 960, 240), 630 * 240);
    // Six value lines, each in its own row of cells.
    for (int baseline = 260; baseline <= 360; baseline += 20)
        EXPECT_GT(count(text, 10, baseline - 11, 10 + 8 * 19, baseline + 4), 20) << baseline;
    EXPECT_EQ(count(text, 0, 364, 1024, 768), 0);
    // The quadrilateral along the view's border (the bottom edge: the top row may lie off screen).
    EXPECT_EQ(count(green, 20, 240, 300, 241), 280);
    EXPECT_EQ(at(318, 238), blue);

    app.key("Escape");
    EXPECT_EQ(app.waitExit(), 0);
}
