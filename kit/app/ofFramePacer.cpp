#include "ofFramePacer.h"

namespace {
// Frames that take less than this share of a refresh, swap included, did not wait for the display.
// Well below one, so that swaps that do wait, with their jitter, never count as fast.
constexpr double kFastShare = 0.85;
// A paced frame that starts at most this share of a refresh after it was due keeps the schedule, so
// that the wake-ups' own delays do not add up and slow the frames below the display; one later than
// that (a slow frame, the loop held up) starts a new schedule rather than catch up with a burst.
constexpr double kLateShare = 0.1;
}  // namespace

ofFramePacer::Clock::duration ofFramePacer::periodOf(double hz) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

ofFramePacer::Clock::duration ofFramePacer::pacedPeriod() const {
    return std::chrono::duration_cast<Clock::duration>(kPacedShare * period_);
}

void ofFramePacer::setVerticalSync(bool asked) {
    vsync_ = asked;
    if (!asked) pacing_ = false;
    judge();
}

void ofFramePacer::setRefreshRate(double hz) { period_ = periodOf(hz > 0 ? hz : kUnknownRefreshHz); }

void ofFramePacer::judge() {
    judged_ = 0;
    busy_ = Clock::duration::zero();
    slow_.reset();
}

ofFramePacer::Clock::duration ofFramePacer::waitBeforeFrame(Clock::time_point now) const {
    if (!pacing_) return Clock::duration::zero();
    Clock::time_point next = scheduled_ + pacedPeriod();
    return next > now ? next - now : Clock::duration::zero();
}

void ofFramePacer::frameStarted(Clock::time_point now) {
    Clock::time_point due = scheduled_ + pacedPeriod();
    bool onTime = pacing_ && now >= due && now - due <= kLateShare * period_;
    scheduled_ = onTime ? due : now;
    lastStart_ = now;
    started_ = true;
}

void ofFramePacer::frameSwapped(Clock::time_point now) {
    if (!started_) return;
    started_ = false;
    if (!vsync_) return;
    Clock::duration busy = now - lastStart_;
    if (pacing_) {
        // Paced frames that run into a refresh whose swap waits take up most of it; a slow frame now
        // and then on a busy machine is no majority.
        slow_ <<= 1;
        slow_[0] = busy >= kFastShare * period_;
        if (slow_.count() <= kJudgedFrames / 2) return;
        pacing_ = false;
    } else {
        busy_ += busy;
        if (++judged_ < kJudgedFrames) return;
        // Unpaced frames, their own time: short when the swaps return at once.
        pacing_ = busy_ < kJudgedFrames * kFastShare * period_;
    }
    judge();
}
