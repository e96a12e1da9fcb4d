#pragma once

namespace sorvane {

// Runs the handlers of every window, timer and the page that are ready now.
void processPendingMessages();

// Waits ms milliseconds of the millisecond clock while handlers keep running. A wall-clock
// limit of ms / 1000 + 1 seconds ends the wait too, so a wait across midnight (where the
// millisecond clock wraps) cannot hang.
void pumpWait(double ms);

// Milliseconds since local midnight; wraps at midnight.
long millisecondClock();

} // namespace sorvane
