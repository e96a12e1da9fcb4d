#pragma once

#include <string>

namespace sorvane {

// Opens a web address, a file or a folder with the desktop's handler for it. The address is
// handed over as one argument, never through a shell. Prints a warning and returns false
// when nothing could open it.
bool openUri(const std::string& uri);

} // namespace sorvane
