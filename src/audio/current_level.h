#pragma once

namespace sorvane {

// The program-wide current level: the left channel's level on the gauge's scale, 1.0 when it
// reaches full scale (gain factor times left peak). Starts at 0. The metering tick writes
// it and the burn-in guard reads it, both on the UI thread.
double currentLevel();
void setCurrentLevel(double level);

} // namespace sorvane
