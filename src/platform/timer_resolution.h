#pragma once

namespace sorvane {

// Window timers asked for "1 ms" tick at the platform's timer resolution. The needle
// ballistics and the silence count are tuned to this rate (64 ticks per second).
inline constexpr double kTimerResolutionMs = 15.625;

} // namespace sorvane
