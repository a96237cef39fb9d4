// Linked into the libFuzzer targets only: the processor's parameter tree needs the framework running, so
// the fuzzer starts it before the first input and keeps it until the process ends. The corpus tests start
// it in their own main instead. The fuzz trees compile the framework's assertions in; each one that fires
// while an input runs aborts, so that the fuzzer keeps that input as a finding.

#include "FuzzInput.h"
#include "tests/support/ExpectedAssertions.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class AbortingLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.startsWith ("JUCE Assertion failure") && FuzzInput::isRunning() &&
            ! ExpectedAssertions::covers (message))
            std::abort();
    }
};
} // namespace

juce::ScopedJuceInitialiser_GUI* fuzzerFramework = nullptr; // reachable, so not reported as a leak

extern "C" int LLVMFuzzerInitialize (int*, char***);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::Logger::setCurrentLogger (new AbortingLogger());
    fuzzerFramework = new juce::ScopedJuceInitialiser_GUI();

    return 0;
}
