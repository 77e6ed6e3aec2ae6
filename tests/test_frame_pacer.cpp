// The frame loop's pacing, on a simulated clock: frames whose swaps return at once are spaced one
// display refresh apart; frames whose swaps wait for the display, or without vertical sync, never wait.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "ofFramePacer.h"

namespace {
using Clock = ofFramePacer::Clock;
using Ms = std::chrono::duration<double, std::milli>;

// How a machine answers the loop: the frame's work, and whether its swaps wait for a display refreshing
// at displayHz.
struct Machine {
    double workMs;
    bool swapWaits;
    double displayHz;
};

struct LoopRun {
    double framesPerSecond;
    double waitedMs;  // over all frames
};

LoopRun run(ofFramePacer& pacer, const Machine& m, int frames, Clock::time_point& t) {
    Clock::time_point begin = t;
    Clock::duration waited{};
    auto refresh = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m.displayHz));
    for (int i = 0; i < frames; ++i) {
        Clock::duration wait = pacer.waitBeforeFrame(t);
        waited += wait;
        t += wait;
        pacer.frameStarted(t);
        t += std::chrono::duration_cast<Clock::duration>(Ms(m.workMs));
        // A swap that waits returns at the display's next refresh.
        if (m.swapWaits) t = Clock::time_point((t.time_since_epoch() / refresh + 1) * refresh);
        pacer.frameSwapped(t);
    }
    return LoopRun{frames / std::chrono::duration<double>(t - begin).count(), Ms(waited).count()};
}

struct PacingCase {
    const char* name;
    bool vsync;
    double knownHz;  // what the driver tells; 0: it cannot tell
    Machine machine;
    double lowestFps, highestFps;
    bool waits;
};

std::ostream& operator<<(std::ostream& os, const PacingCase& c) { return os << c.name; }

class FramePacerTest : public ::testing::TestWithParam<PacingCase> {};

const PacingCase kCases[] = {
    {"swaps return at once, rate unknown: 60 Hz", true, 0, {2, false, 60}, 59, 60.5, true},
    {"swaps return at once, 144 Hz display", true, 144, {2, false, 144}, 142, 144.5, true},
    {"swaps wait for a 60 Hz display", true, 60, {2, true, 60}, 59, 60.5, false},
    {"swaps wait for a 144 Hz display", true, 144, {2, true, 144}, 142, 144.5, false},
    {"swaps wait for a 60 Hz display, rate unknown", true, 0, {2, true, 60}, 59, 60.5, false},
    {"slow frames that swap at once", true, 0, {20, false, 60}, 49, 50.5, false},
    {"vertical sync off", false, 60, {2, false, 60}, 490, 500.5, false},
};

TEST_P(FramePacerTest, FramePacer_SpacesFramesOnlyWhereSwapsDoNotWait) {
    const PacingCase& c = GetParam();
    ofFramePacer pacer;
    pacer.setVerticalSync(c.vsync);
    pacer.setRefreshRate(c.knownHz);
    Clock::time_point t;
    run(pacer, c.machine, 2 * ofFramePacer::kJudgedFrames, t);  // judged once or twice
    LoopRun steady = run(pacer, c.machine, 600, t);
    EXPECT_GE(steady.framesPerSecond, c.lowestFps);
    EXPECT_LE(steady.framesPerSecond, c.highestFps);
    EXPECT_EQ(steady.waitedMs > 0, c.waits) << steady.waitedMs << " ms waited";
    EXPECT_EQ(pacer.isPacing(), c.waits);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePacerTest, ::testing::ValuesIn(kCases));

// Swaps that begin to wait (the window moved to a display that honours vertical sync) end the waits,
// and swaps that stop waiting bring them back.
TEST(FramePacer, FramePacer_FollowsSwapsThatBeginOrStopWaiting) {
    ofFramePacer pacer;
    pacer.setVerticalSync(true);
    pacer.setRefreshRate(0);
    Clock::time_point t;
    run(pacer, {2, false, 60}, 2 * ofFramePacer::kJudgedFrames, t);
    ASSERT_TRUE(pacer.isPacing());

    run(pacer, {2, true, 60}, 2 * ofFramePacer::kJudgedFrames, t);
    EXPECT_FALSE(pacer.isPacing());
    EXPECT_EQ(run(pacer, {2, true, 60}, 120, t).waitedMs, 0);

    run(pacer, {2, false, 60}, 2 * ofFramePacer::kJudgedFrames, t);
    EXPECT_TRUE(pacer.isPacing());

    pacer.setVerticalSync(false);
    EXPECT_EQ(run(pacer, {2, false, 60}, 120, t).waitedMs, 0);
}

// Redraws that the toolkit makes on its own (an uncovered window, a dialog's frames) do not count.
TEST(FramePacer, FramePacer_IgnoresRedrawsTheLoopDidNotStart) {
    ofFramePacer pacer;
    pacer.setVerticalSync(true);
    pacer.setRefreshRate(60);
    Clock::time_point t;
    for (int i = 0; i < 10 * ofFramePacer::kJudgedFrames; ++i) {
        t += std::chrono::milliseconds(1);
        pacer.frameSwapped(t);
    }
    EXPECT_FALSE(pacer.isPacing());
    EXPECT_EQ(pacer.waitBeforeFrame(t), Clock::duration::zero());
}
}  // namespace
