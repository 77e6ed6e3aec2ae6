#include "ofFramePacer.h"

#include <algorithm>

namespace {
// Frames that take less than this share of a refresh, swap included, did not wait for the display.
// Well below one, so that swaps that do wait, with their jitter, never count as fast.
constexpr double kFastShare = 0.85;
}  // namespace

ofFramePacer::Clock::duration ofFramePacer::periodOf(double hz) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

void ofFramePacer::setVerticalSync(bool asked) {
    vsync_ = asked;
    if (!asked) pacing_ = false;
    judged_ = 0;
    busy_ = Clock::duration::zero();
}

void ofFramePacer::setRefreshRate(double hz) { period_ = periodOf(hz > 0 ? hz : kUnknownRefreshHz); }

ofFramePacer::Clock::duration ofFramePacer::waitBeforeFrame(Clock::time_point now) const {
    if (!pacing_ || probing()) return Clock::duration::zero();
    Clock::time_point next = scheduled_ + period_;
    return next > now ? next - now : Clock::duration::zero();
}

bool ofFramePacer::probing() const { return pacing_ && judged_ == kJudgedFrames - 1; }

void ofFramePacer::frameStarted(Clock::time_point now) {
    // A frame that starts early to probe keeps the schedule, so that it adds no frame per second.
    scheduled_ = probing() ? std::max(now, scheduled_ + period_) : now;
    lastStart_ = now;
    started_ = true;
}

void ofFramePacer::frameSwapped(Clock::time_point now) {
    if (!started_) return;
    started_ = false;
    if (!vsync_) return;
    Clock::duration busy = now - lastStart_;
    if (probing()) {
        // Started at once after a swap: a swap that waits for the display takes up the whole refresh.
        pacing_ = busy < kFastShare * period_;
    } else {
        busy_ += busy;
        if (++judged_ < kJudgedFrames || pacing_) return;
        // Unpaced frames, their own time: short when the swaps return at once.
        pacing_ = busy_ < kJudgedFrames * kFastShare * period_;
    }
    judged_ = 0;
    busy_ = Clock::duration::zero();
}
