// Paces the frame loop where vertical sync is asked for but not honoured, as on a virtual X server:
// when the frames, buffer swap included, take clearly less than one display refresh, each frame starts
// one refresh after the one before it, and the loop waits out the rest (60 Hz where the display's
// rate is unknown). Where the swaps wait for the display, or vertical sync is off, it never asks for a
// wait. Unpaced, it judges each kJudgedFrames frames that the loop started itself; paced, it lets every
// kJudgedFrames-th frame start at once, and stops pacing when that frame's swap waited. Timing alone
// cannot tell swaps that wait for a display faster than 60 Hz from fast swaps, so where the driver does
// not give the rate, such a display is held to 60 frames per second.
#pragma once

#include <chrono>

class ofFramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kUnknownRefreshHz = 60;
    static constexpr int kJudgedFrames = 30;

    void setVerticalSync(bool asked);
    // The display's refresh rate; 0 or less when it cannot tell.
    void setRefreshRate(double hz);
    Clock::duration framePeriod() const { return period_; }
    bool isPacing() const { return pacing_; }

    // How long the loop should wait before it starts the next frame; zero: start now.
    Clock::duration waitBeforeFrame(Clock::time_point now) const;
    // The loop starts a frame (its update) ...
    void frameStarted(Clock::time_point now);
    // ... and the frame's buffer swap has returned. Redraws the loop did not start count for nothing.
    void frameSwapped(Clock::time_point now);

private:
    Clock::duration period_ = periodOf(kUnknownRefreshHz);
    bool vsync_ = false;
    bool pacing_ = false;
    bool started_ = false;
    Clock::time_point lastStart_;
    Clock::time_point scheduled_;  // when the last frame started, or was due to where it started early
    Clock::duration busy_{};  // start to swap, summed over the frames judged so far
    int judged_ = 0;

    bool probing() const;  // the next frame starts at once, to see whether its swap waits
    static Clock::duration periodOf(double hz);
};
