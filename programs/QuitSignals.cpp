/*
 * Turns the quit signals into a number that the program polls. hold() records which of them were
 * inherited as ignored and blocks them; catchThem() installs noteSignal for the others and only
 * then unblocks them, so that one held back meanwhile reaches the handler. Atomics carry the first
 * signal from the handler to getSignal().
 */
#include "QuitSignals.h"

#include "ExitStatus.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace
{
constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

std::atomic<int> firstSignal { 0 };
std::atomic<bool> secondEndsAtOnce { false };
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
               "a signal handler may only touch lock-free atomics");

void noteSignal (int signal)
{
    // The exchange succeeds only while firstSignal is 0, so a later signal never replaces the
    // first. _exit may be called in a signal handler, where exit may not.
    int none = 0;

    if (! firstSignal.compare_exchange_strong (none, signal) && secondEndsAtOnce.load())
        _exit (ExitStatus::forSignal (signal));
}

sigset_t getQuitSignals()
{
    sigset_t signals;
    sigemptyset (&signals);

    for (const auto signal : quitSignals)
        sigaddset (&signals, signal);

    return signals;
}

/** The quit signals the program was started with ignored, read before anything changed them. */
const sigset_t& ignoredAtStart()
{
    static const sigset_t ignored = []
    {
        sigset_t signals;
        sigemptyset (&signals);

        for (const auto signal : quitSignals)
            if (struct sigaction inherited = {};
                sigaction (signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
                sigaddset (&signals, signal);

        return signals;
    }();

    return ignored;
}
} // namespace

void QuitSignals::hold()
{
    // The first call fixes the record, so it must come before a framework changes the handlers.
    ignoredAtStart();
    const auto signals = getQuitSignals();
    // The mask belongs to the calling thread, and threads it starts later inherit it.
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
}

void QuitSignals::catchThem (bool restartCalls)
{
    const auto& ignored = ignoredAtStart();
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    action.sa_flags = restartCalls ? SA_RESTART : 0;
    // While the handler runs for one quit signal, the others wait.
    action.sa_mask = getQuitSignals();

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;

    for (const auto signal : quitSignals)
        sigaction (signal, sigismember (&ignored, signal) ? &ignore : &action, nullptr);

    // The signals held since the start may come now.
    const auto signals = getQuitSignals();
    pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
}

void QuitSignals::setSecondEndsAtOnce (bool endsAtOnce) noexcept { secondEndsAtOnce = endsAtOnce; }

int QuitSignals::getSignal() noexcept { return firstSignal.load(); }

const char* QuitSignals::getName (int signal) noexcept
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
