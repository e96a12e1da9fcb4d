#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::testing {

// A process number that no process holds any more, as a run ended by a signal leaves in the
// names of what it made.
inline pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace sorvane::testing
