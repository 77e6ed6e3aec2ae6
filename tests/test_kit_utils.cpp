// The kit's value mapping: linear without clamping unless asked, and a logged guard for an input
// range of zero width.
#include <gtest/gtest.h>

#include "logCapture.h"
#include "ofUtils.h"

TEST(Utils_Map, MapsLinearlyAndClampsOnlyWhenAsked) {
    EXPECT_FLOAT_EQ(ofMap(160, 0, 320, 0, 1024), 512.0f);
    EXPECT_FLOAT_EQ(ofMap(400, 0, 320, 0, 1024), 1280.0f);
    EXPECT_FLOAT_EQ(ofMap(400, 0, 320, 0, 1024, true), 1024.0f);
    EXPECT_FLOAT_EQ(ofMap(-10, 0, 320, 1024, 0, true), 1024.0f);
}

TEST(Utils_Map, ZeroWidthInputRangeLogsOneWarningAndGivesOutputMin) {
    LogCapture log;
    EXPECT_FLOAT_EQ(ofMap(7, 3, 3, 10, 20), 10.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, OF_LOG_WARNING);
    // The console line is "[warning] " and this text, ended by a line feed.
    EXPECT_EQ(log.lines[0].second, "ofMap: avoiding possible divide by zero, check inputMin and inputMax");
    log.clear();
    ofMap(7, 0, 320, 0, 1024);
    EXPECT_TRUE(log.lines.empty());
}
