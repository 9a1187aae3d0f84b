/*
 * One handler serves SIGINT and SIGTERM and latches the request in a flag; the deferral flag
 * decides whether StopSignalled reports it or the handler ends the process.
 */
#include "Classes/Main/StopSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> s_Signalled{false};
std::atomic<bool> s_Deferred{false};

void OnStopSignal(int signal)
{
    // exchange returns the old value, so a second signal sees true and exits even while deferral
    // is on.
    const bool first = !s_Signalled.exchange(true);
    if (first && s_Deferred.load())
        return;
    // Only async-signal-safe calls from here on.
    static const char kMessage[] = "norva-player: stopped by a signal\n";
    const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)ignored;
    // SIGINT is 2, so Ctrl-C exits with 130.
    _exit(128 + signal);
}
}

void InstallStopSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits are retried (the engine's waits expect that).
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void SetStopSignalsDeferred(bool deferred)
{
    s_Deferred.store(deferred);
}

bool StopSignalled()
{
    return s_Signalled.load();
}
