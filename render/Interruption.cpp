#include "Interruption.h"

#include <atomic>
#include <csignal>

namespace
{
constexpr int signalsCaught[] = { SIGINT, SIGTERM, SIGHUP };

std::atomic<int> caughtSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

void noteSignal (int signal)
{
    int none = 0;
    caughtSignal.compare_exchange_strong (none, signal);
}
} // namespace

void Interruption::install()
{
    // Without SA_RESTART: a wait on a pipe that may never end returns, and the render sees the signal.
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset (&action.sa_mask);

    for (const auto signal : signalsCaught)
        sigaddset (&action.sa_mask, signal);

    // A signal the renderer was started with ignored stays ignored: `nohup` keeps a render going past a
    // closed terminal that way, and a shell's background job past Ctrl-C.
    for (const auto signal : signalsCaught)
    {
        struct sigaction inherited = {};

        if (sigaction (signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;

        sigaction (signal, &action, nullptr);
    }
}

int Interruption::getSignal() noexcept { return caughtSignal.load(); }

const char* Interruption::getSignalName (int signal) noexcept
{
    switch (signal)
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}
