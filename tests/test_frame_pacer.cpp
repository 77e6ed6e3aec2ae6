// The frame loop's pacing, on a simulated clock: frames whose swaps return at once are spaced evenly,
// about one display refresh apart; frames whose swaps wait for the display, or without vertical sync,
// never wait; swaps that begin to wait end the pacing soon, whatever the phase of the display's refresh.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "ofFramePacer.h"

namespace {
using Clock = ofFramePacer::Clock;
using Ms = std::chrono::duration<double, std::milli>;
using Seconds = std::chrono::duration<double>;

Clock::duration ms(double value) { return std::chrono::duration_cast<Clock::duration>(Ms(value)); }

// How a machine answers the loop: the frame's work, and whether its swaps wait for a display refreshing
// at displayHz. A loaded machine has a slow frame now and then, and wakes up late.
struct Machine {
    double workMs;
    bool swapWaits;
    double displayHz;
    int slowEvery = 0;  // each slowEvery-th frame takes slowMs; 0: none
    double slowMs = 0;
    double lateMs = 0;  // how much later than asked each wait ends
    double refreshPhase = 0;  // where the display's refreshes lie, as a share of one refresh
};

struct LoopRun {
    double framesPerSecond;
    double waitedMs;  // over all frames
    // Frame starts not 0.9 to 1.1 refreshes after the one before, not counting those after a slow frame.
    int uneven;
    double firstUnpacedS;  // from the run's start to the first swap that left the pacer unpaced; -1: none
};

// The first refresh after t, of refreshes that lie `offset` after each multiple of `refresh`.
Clock::time_point nextRefresh(Clock::time_point t, Clock::duration refresh, Clock::duration offset) {
    Clock::duration since = t.time_since_epoch() - offset;
    auto passed = since / refresh;
    if (since < Clock::duration::zero() && since % refresh != Clock::duration::zero()) --passed;
    return Clock::time_point(offset + (passed + 1) * refresh);
}

LoopRun run(ofFramePacer& pacer, const Machine& m, int frames, Clock::time_point& t) {
    Clock::time_point begin = t;
    Clock::duration waited{};
    auto refresh = std::chrono::duration_cast<Clock::duration>(Seconds(1.0 / m.displayHz));
    auto offset = std::chrono::duration_cast<Clock::duration>(m.refreshPhase * refresh);
    Clock::duration period = pacer.framePeriod();
    LoopRun r{0, 0, 0, -1};
    Clock::time_point lastStart;
    bool intervalCounts = false;  // the run's first start has no interval of its own
    for (int i = 0; i < frames; ++i) {
        Clock::duration wait = pacer.waitBeforeFrame(t);
        waited += wait;
        if (wait > Clock::duration::zero()) t += wait + ms(m.lateMs);
        Clock::duration interval = t - lastStart;
        if (intervalCounts && (interval < 0.9 * period || interval > 1.1 * period)) ++r.uneven;
        lastStart = t;
        pacer.frameStarted(t);
        bool slow = m.slowEvery > 0 && i % m.slowEvery == m.slowEvery - 1;
        t += ms(slow ? m.slowMs : m.workMs);
        intervalCounts = !slow;
        // A swap that waits returns at the display's next refresh.
        if (m.swapWaits) t = nextRefresh(t, refresh, offset);
        pacer.frameSwapped(t);
        if (!pacer.isPacing() && r.firstUnpacedS < 0) r.firstUnpacedS = Seconds(t - begin).count();
    }
    r.framesPerSecond = frames / Seconds(t - begin).count();
    r.waitedMs = Ms(waited).count();
    return r;
}

// A pacer with vertical sync asked for, after frames of the machine's whose swaps return at once.
ofFramePacer pacedOn(Machine m, double knownHz, Clock::time_point& t) {
    ofFramePacer pacer;
    pacer.setVerticalSync(true);
    pacer.setRefreshRate(knownHz);
    m.swapWaits = false;
    run(pacer, m, 4 * ofFramePacer::kJudgedFrames, t);
    return pacer;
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

// Paced frames come a little faster than the display's refreshes (ofFramePacer::kPacedShare).
const PacingCase kCases[] = {
    {"swaps return at once, rate unknown: 60 Hz", true, 0, {2, false, 60}, 61, 61.5, true},
    {"swaps return at once, 144 Hz display", true, 144, {2, false, 144}, 146.5, 147.2, true},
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
    LoopRun steady = run(pacer, c.machine, 3600, t);
    EXPECT_GE(steady.framesPerSecond, c.lowestFps);
    EXPECT_LE(steady.framesPerSecond, c.highestFps);
    EXPECT_EQ(steady.waitedMs > 0, c.waits) << steady.waitedMs << " ms waited";
    EXPECT_EQ(pacer.isPacing(), c.waits);
    // Paced, every frame starts kPacedShare of a refresh after the one before, as under load: the
    // pacer tells swaps that begin to wait from the time of each paced frame, and never starts one
    // at once to look.
    if (c.waits) {
        EXPECT_EQ(steady.uneven, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePacerTest, ::testing::ValuesIn(kCases));

struct LoadCase {
    const char* name;
    Machine machine;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

class FramePacerLoadTest : public ::testing::TestWithParam<LoadCase> {};

const LoadCase kLoads[] = {
    {"a frame in seven takes 20 ms", {2, false, 60, 7, 20}},
    {"a frame in three takes 30 ms", {2, false, 60, 3, 30}},
    {"the wake-ups come 1 ms late", {2, false, 60, 0, 0, 1}},
};

// A sound machine under load, whose swaps return at once, stays paced, and the frames that follow a
// slow one are evenly spaced again.
TEST_P(FramePacerLoadTest, FramePacer_StaysPacedThroughSlowFrames) {
    Clock::time_point t;
    ofFramePacer pacer = pacedOn({2, false, 60}, 0, t);
    ASSERT_TRUE(pacer.isPacing());
    LoopRun loaded = run(pacer, GetParam().machine, 3600, t);
    EXPECT_EQ(loaded.firstUnpacedS, -1);
    EXPECT_EQ(loaded.uneven, 0);
}

INSTANTIATE_TEST_SUITE_P(Loads, FramePacerLoadTest, ::testing::ValuesIn(kLoads));

struct SwitchCase {
    const char* name;
    double knownHz;
    Machine machine;  // whose swaps begin to wait
};

std::ostream& operator<<(std::ostream& os, const SwitchCase& c) { return os << c.name; }

class FramePacerSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

const SwitchCase kSwitches[] = {
    {"60 Hz display, rate unknown", 0, {2, true, 60}},
    {"60 Hz display, short frames, wake-ups 0.5 ms late", 0, {0.5, true, 60, 0, 0, 0.5}},
    {"144 Hz display", 144, {2, true, 144}},
    {"60 Hz display, long frames", 60, {10, true, 60}},
};

// Swaps that begin to wait (the window moved to a display that honours vertical sync) end the pacing
// within a second, whatever the phase of the display's refreshes against the paced frames: also where
// the paced frames happen to end just before a refresh, so that their swaps wait only a little.
TEST_P(FramePacerSwitchTest, FramePacer_StopsPacingWithinASecondOfSwapsThatWait) {
    const SwitchCase& c = GetParam();
    for (int step = 0; step < 20; ++step) {
        Machine m = c.machine;
        m.refreshPhase = step / 20.0;
        SCOPED_TRACE(testing::Message() << "refreshes at " << m.refreshPhase << " of a refresh");
        Clock::time_point t;
        ofFramePacer pacer = pacedOn(m, c.knownHz, t);
        ASSERT_TRUE(pacer.isPacing());

        LoopRun switched = run(pacer, m, static_cast<int>(2 * m.displayHz), t);
        EXPECT_GE(switched.firstUnpacedS, 0);
        EXPECT_LE(switched.firstUnpacedS, 1.0);
        EXPECT_EQ(run(pacer, m, 120, t).waitedMs, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, FramePacerSwitchTest, ::testing::ValuesIn(kSwitches));

// Swaps that begin to wait end the waits, and swaps that stop waiting bring them back.
TEST(FramePacer, FramePacer_FollowsSwapsThatBeginOrStopWaiting) {
    Clock::time_point t;
    ofFramePacer pacer = pacedOn({2, false, 60}, 0, t);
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
