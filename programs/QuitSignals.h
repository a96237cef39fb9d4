#pragma once

/** The signals a user quits a program with: SIGINT (Ctrl-C), SIGTERM (a logout, kill) and SIGHUP (a closed
    terminal). The handler only notes the first; the program looks for it where it can stop cleanly, and ends
    with ExitStatus::forSignal. One the program was started with ignored, as `nohup` starts it, stays ignored. */
class QuitSignals
{
public:
    /** Blocks them, from a program's very start, until catchThem: a framework that puts handlers of its own on
        them meanwhile never sees one, and none is lost. */
    static void hold();

    /** From now on a quit signal is noted instead of ending the process. With restartCalls, a system call it
        interrupts goes on, as a framework's own waits expect; without, a wait on a pipe that may never end
        returns, and the program sees the signal. */
    static void catchThem (bool restartCalls);

    /** While set, a second quit signal ends the process at once, with its status: a program that may be
        waiting on something that never answers (a display) can always be ended. */
    static void setSecondEndsAtOnce (bool endsAtOnce) noexcept;

    /** The first signal noted; 0 while there has been none. Safe on any thread. */
    static int getSignal() noexcept;

    static bool wasRequested() noexcept { return getSignal() != 0; }

    /** The signal's name, e.g. "SIGINT". */
    static const char* getName (int signal) noexcept;
};
