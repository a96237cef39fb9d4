#pragma once

#include "ExpectedAssertions.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

/** Makes each of the framework's own assertions a test failure. The checked builds compile the framework's
    assertions in and send them to the current logger; this logger fails the test that is running, on any
    thread, unless the test expects that assertion (ExpectedAssertions). One that fires outside a test
    (while the framework starts or shuts down, or at exit, where the framework reports leaked objects) ends
    the process with a failure. Other messages go to standard error. */
class AssertionFailureLogger : public juce::Logger
{
public:
    /** Installs a logger that lives until the process ends, since the framework reports leaks at exit. */
    static void install() { juce::Logger::setCurrentLogger (new AssertionFailureLogger()); }

private:
    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("JUCE Assertion failure"))
        {
            std::cerr << message << std::endl;
            return;
        }

        // The test's failure message quotes the assertion; an expected one is only noted, in other words.
        if (ExpectedAssertions::covers (message))
        {
            std::cerr << "expected: " << message.fromFirstOccurrenceOf ("failure ", false, false) << std::endl;
            return;
        }

        if (testing::UnitTest::GetInstance()->current_test_info() == nullptr)
        {
            std::cerr << message << std::endl;
            std::_Exit (EXIT_FAILURE);
        }

        ADD_FAILURE() << message;
    }
};
