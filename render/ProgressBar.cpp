/*
 * Redraws one terminal line in place and wipes it on destruction. Updates too early or too soon
 * after the last drawing are dropped, so 100% may never appear. Nothing here locks, so threads
 * sharing a bar must take turns.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constexpr juce::uint32 delayBeforeShowingMs = 500;
constexpr juce::uint32 redrawIntervalMs = 100;
constexpr int barWidth = 40;
} // namespace

ProgressBar::ProgressBar (bool shouldShow) : enabled (shouldShow), startTime (juce::Time::getMillisecondCounter()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update (double fractionDone)
{
    const auto now = juce::Time::getMillisecondCounter();

    // Unsigned differences stay right when the millisecond counter wraps to 0.
    if (! enabled || now - startTime < delayBeforeShowingMs || now - lastDrawTime < redrawIntervalMs)
        return;

    lastDrawTime = now;
    isShown = true;

    const auto fraction = juce::jlimit (0.0, 1.0, fractionDone);
    const auto filled = juce::roundToInt (fraction * barWidth);
    char bar[barWidth + 1] = {};

    for (int i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : ' ';

    std::fprintf (stderr, "\rRendering [%s] %3d%%", bar, juce::roundToInt (fraction * 100.0));
    std::fflush (stderr);
}

bool ProgressBar::isStandardErrorATerminal() { return isatty (fileno (stderr)) != 0; }

void ProgressBar::clear()
{
    if (! isShown)
        return;

    // The 60 blanks cover the 57 columns that a drawn line takes.
    std::fprintf (stderr, "\r%*s\r", barWidth + 20, "");
    std::fflush (stderr);
}
