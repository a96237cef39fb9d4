#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** Fails the running test when a program it ran reported one of the framework's assertions or leaked
    objects: a checked build's child process says so only in its output, whatever else the test looks at. */
inline void expectNoFrameworkComplaints (const juce::String& output, const juce::String& program)
{
    for (const auto* complaint : { "JUCE Assertion failure", "Leaked objects" })
        EXPECT_FALSE (output.contains (complaint)) << program << " reported " << complaint << ":\n" << output;
}
