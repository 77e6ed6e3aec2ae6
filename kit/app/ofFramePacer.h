// Paces the frame loop where vertical sync is asked for but not honoured, as on a virtual X server:
// when the frames, buffer swap included, take clearly less than one display refresh, each frame starts
// about one refresh after the one before it (60 Hz where the display's rate is unknown), and the loop
// waits out the rest. Where the swaps wait for the display, or vertical sync is off, it never asks for
// a wait. Unpaced, it judges each kJudgedFrames frames that the loop started itself. Paced, it never
// skips a wait to look: it watches every frame, and stops pacing when most of the last kJudgedFrames
// took most of a refresh. So that swaps which begin to wait show so in the frames' times, paced frames
// come kPacedShare of a refresh apart, a little faster than the display: whatever the phase of the
// schedule against the display's refresh, the frames soon run into a refresh and wait nearly all of
// it, within a second. Timing alone cannot tell swaps that wait for a display faster than that from
// fast swaps, so where the driver does not give the rate, such a display is held to about 61 frames
// per second.
#pragma once

#include <bitset>
#include <chrono>

class ofFramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kUnknownRefreshHz = 60;
    static constexpr int kJudgedFrames = 30;
    static constexpr double kPacedShare = 0.98;

    void setVerticalSync(bool asked);
    // The display's refresh rate; 0 or less when it cannot tell.
    void setRefreshRate(double hz);
    // One refresh of the display.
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
    Clock::time_point scheduled_;  // when the last frame was due, or started where it started late
    Clock::duration busy_{};  // unpaced: start to swap, summed over the frames judged so far
    int judged_ = 0;
    std::bitset<kJudgedFrames> slow_;  // paced: which of the latest frames took most of a refresh

    void judge();  // starts a new judgement of unpaced frames
    Clock::duration pacedPeriod() const;
    static Clock::duration periodOf(double hz);
};
