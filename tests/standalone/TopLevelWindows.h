#pragma once

#include <string>

typedef struct _XDisplay Display;

/** The windows a display shows, seen through a connection of the test's own, kept for as long as this
    object lives: a test asks many times while it waits for an application to come up. */
class TopLevelWindows
{
public:
    TopLevelWindows();
    ~TopLevelWindows();

    /** Whether a window of this title is on the display, as a user would see the application come up. */
    bool isShown (const std::string& title) const;

private:
    Display* display;

    TopLevelWindows (const TopLevelWindows&) = delete;
    TopLevelWindows& operator= (const TopLevelWindows&) = delete;
};
