/*
 * Keeps the level in one plain variable without a lock, so reads and writes belong on one thread.
 */
#include "audio/current_level.h"

namespace sorvane {

namespace {
double level = 0.0;
} // namespace

double currentLevel() {
    return level;
}

void setCurrentLevel(double value) {
    level = value;
}

} // namespace sorvane
