/*
 * Registers an application id on the session bus, so that one process owns it and later starts
 * pass their command lines to that process. In a later start, claim runs the GApplication, which
 * sends argv across and brings the exit status back into status_. In the owner, claim returns
 * without running it, so the caller's main loop must turn for command lines to arrive; each goes
 * to handler_, or waits in pending_ until onHandOver sets one.
 */
#include "platform/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sorvane {

bool sessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    // Looking any further (an X11 autolaunch) would start a bus of its own, and with it a
    // second meter would find nobody to hand over to anyway.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code overload makes a missing or unreadable path count as no socket instead of
    // throwing.
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

SingleInstance::SingleInstance(const std::string& applicationId) {
    // An invalid id leaves application_ null, which claim answers with Alone.
    if (g_application_id_is_valid(applicationId.c_str())) {
        application_ = g_application_new(applicationId.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
        g_signal_connect(application_, "command-line", G_CALLBACK(&SingleInstance::commandLine),
                         this);
    }
}

SingleInstance::~SingleInstance() {
    if (application_ != nullptr) {
        // The signal carries a bare this, so it must not outlive the object, even if something
        // else still holds a reference to the application.
        g_signal_handlers_disconnect_by_data(application_, this);
        g_object_unref(application_);
    }
}

SingleInstance::Role SingleInstance::claim(int argc, char** argv) {
    if (application_ == nullptr || !sessionBusNamed()) {
        return Role::Alone;
    }
    GError* error = nullptr;
    if (!g_application_register(application_, nullptr, &error)) {
        std::fprintf(stderr,
                     "sorvane: warning: the session bus refused the meter's name (%s); "
                     "this meter runs on its own\n",
                     error->message);
        g_error_free(error);
        return Role::Alone;
    }
    if (!g_application_get_is_remote(application_)) {
        // The session's bus going away ends the hand-over, not the meter.
        g_dbus_connection_set_exit_on_close(g_application_get_dbus_connection(application_), FALSE);
        return Role::Primary;
    }
    // Sends the command line and waits for the running meter's answer.
    status_ = g_application_run(application_, argc, argv);
    return Role::HandedOver;
}

void SingleInstance::onHandOver(
    std::function<int(const std::vector<std::string>& arguments)> handler) {
    handler_ = std::move(handler);
    deliverPending();
}

void SingleInstance::deliverPending() {
    // Emptied before the loop, so a handler that calls onHandOver again neither disturbs the
    // iteration nor gets the same start twice.
    const auto pending = std::move(pending_);
    pending_.clear();
    for (const auto& arguments : pending) {
        handler_(arguments);
    }
}

int SingleInstance::commandLine(GApplication*, GApplicationCommandLine* line, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    if (!instance->handler_) {
        instance->pending_.push_back(std::move(arguments));
        return EXIT_SUCCESS;
    }
    return instance->handler_(arguments);
}

} // namespace sorvane
