#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

// One running meter per name, over the session bus, as desktop applications keep one instance:
// the first start owns the meter's bus name; a later one hands its command line over to it and
// ends with the status the first one answers. Without a session bus every start runs alone.
class SingleInstance {
public:
    enum class Role {
        // This process runs the meter, and hears later starts.
        Primary,
        // Another process runs the meter; the command line went to it.
        HandedOver,
        // No session bus, or the bus refused the name: this process runs the meter on its own.
        Alone,
    };

    explicit SingleInstance(const std::string& applicationId);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the meter's name, or hands argv over to the process that holds it. Never starts a
    // bus: without an address in the environment or the user's bus socket there is none.
    Role claim(int argc, char** argv);
    // The exit status of a hand-over.
    int handOverStatus() const { return status_; }

    // Called with each later start's arguments (its program name first) once set; a start that
    // comes before waits for it. Returns that start's exit status.
    void onHandOver(std::function<int(const std::vector<std::string>& arguments)> handler);

private:
    static int commandLine(GApplication* application, GApplicationCommandLine* line, gpointer self);
    void deliverPending();

    GApplication* application_ = nullptr;
    std::function<int(const std::vector<std::string>&)> handler_;
    std::vector<std::vector<std::string>> pending_;
    int status_ = 0;
};

// Whether the environment names a session bus to use: its address, or the user's bus socket
// in the runtime folder, the two places a session keeps it.
bool sessionBusNamed();

} // namespace sorvane
