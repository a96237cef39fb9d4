#pragma once

#include <juce_core/juce_core.h>

/** A one-line progress bar on standard error. It appears only once a render has taken long enough for a
    person to wonder, and only when standard error is a terminal and the user has not asked for quiet. */
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    /** Call as the render proceeds; redraws at most a few times a second. */
    void update (double fractionDone);

    /** Whether standard error is a terminal, where a bar is welcome. */
    static bool isStandardErrorATerminal();

private:
    void clear();

    const bool enabled;
    const juce::uint32 startTime;
    juce::uint32 lastDrawTime = 0;
    bool isShown = false;
};
