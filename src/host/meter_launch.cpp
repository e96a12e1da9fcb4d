#include "host/meter_launch.h"

namespace sorvane {

std::vector<std::string> MeterLaunch::command(const SoundSource& metered) const {
    std::vector<std::string> command{program.string()};
    if (!name.empty()) {
        command.push_back("--name=" + name);
    }
    if (source && *source == metered) {
        command.push_back("--source=" + soundSourceText(*source));
    }
    return command;
}

std::string MeterLaunch::title(const std::string& caption) const {
    return name.empty() ? caption : caption + " (" + name + ")";
}

} // namespace sorvane
