#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor's parameter tree runs a timer and posts messages, so the tests run with the framework
// initialised on the main thread, as vacillo-render does.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
