#include "AssertionFailureLogger.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor's parameter tree runs a timer and posts messages, so every test runs with the
// framework initialised on the main thread, as in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    AssertionFailureLogger::install();
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
