#pragma once

/** The user's request to stop the renderer: SIGINT (Ctrl-C), SIGTERM (a logout, kill) or SIGHUP (a closed
    terminal). The handler only notes the first signal; the render stops at its next block, removes what it
    had not finished and exits with 128 + the signal's number. Further signals while it does so change
    nothing. */
class Interruption
{
public:
    /** Catches the three signals from now on, in place of their default of ending the process at once. */
    static void install();

    /** The first signal caught; 0 while there has been none. Safe on any thread. */
    static int getSignal() noexcept;

    static bool wasRequested() noexcept { return getSignal() != 0; }

    /** The signal's name, e.g. "SIGINT". */
    static const char* getSignalName (int signal) noexcept;
};
