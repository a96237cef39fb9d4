#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "AssertionFailureLogger.h"
#include "WindowManagerAtoms.h"

// Components need the framework's message manager and a display; every test runs on the main thread,
// which is the message thread, as in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    AssertionFailureLogger::install();

    createWindowManagerAtoms();

    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
