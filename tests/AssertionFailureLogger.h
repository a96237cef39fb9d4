#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

/** Makes each of the framework's own assertions a test failure. The checked builds compile the framework's
    assertions in and send them to the current logger; this logger fails the test that is running, on any
    thread. One that fires outside a test (while the framework starts or shuts down, or at exit, where the
    framework reports leaked objects) ends the process with a failure. Every message also goes to standard
    error, where CTest looks for assertions of code that logs elsewhere, such as a loaded plug-in's. */
class AssertionFailureLogger : public juce::Logger
{
public:
    /** Installs a logger that lives until the process ends, since the framework reports leaks at exit. */
    static void install() { juce::Logger::setCurrentLogger (new AssertionFailureLogger()); }

private:
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;

        if (! message.startsWith ("JUCE Assertion failure"))
            return;

        if (testing::UnitTest::GetInstance()->current_test_info() == nullptr)
            std::_Exit (EXIT_FAILURE);

        ADD_FAILURE() << message;
    }
};
