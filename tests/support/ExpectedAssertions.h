#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Marks a stretch of code that breaks the framework's contract on purpose, as a misbehaving host does
    (a parameter value that is not a number, an ID that names no parameter): there, and only for the
    framework file named, the framework's assertions are expected and are not failures. The checked
    builds' loggers ask it before they fail a test or abort a fuzz input. */
class ExpectedAssertions
{
public:
    explicit ExpectedAssertions (const char* frameworkFile) : previous (file().exchange (frameworkFile)) {}
    ~ExpectedAssertions() { file().store (previous); }

    /** Whether an assertion message ("JUCE Assertion failure in FILE:LINE") is one that is expected now. */
    static bool covers (const juce::String& message)
    {
        const auto* expected = file().load();
        return expected != nullptr && message.fromLastOccurrenceOf (" in ", false, false).startsWith (expected);
    }

private:
    static std::atomic<const char*>& file()
    {
        static std::atomic<const char*> expected { nullptr };
        return expected;
    }

    const char* previous;
};
