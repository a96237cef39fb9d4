// Linked into the libFuzzer targets only: the processor's parameter tree needs the framework running, so
// the fuzzer starts it before the first input and keeps it until the process ends. The corpus tests start
// it in their own main instead. The fuzz trees compile the framework's assertions in; each one aborts, so
// that the fuzzer keeps its input as a finding.

#include "tests/ExpectedAssertions.h"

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

        if (message.startsWith ("JUCE Assertion failure") && ! ExpectedAssertions::covers (message))
            std::abort();
    }
};
} // namespace

juce::ScopedJuceInitialiser_GUI* fuzzerFramework = nullptr;

extern "C" int LLVMFuzzerInitialize (int*, char***);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::Logger::setCurrentLogger (new AbortingLogger());
    fuzzerFramework = new juce::ScopedJuceInitialiser_GUI();

    // Shut the framework down before its singletons' holders go at exit, which assert that nothing is left
    // in them; registered after the framework started, so it runs before those holders are destroyed.
    std::atexit (
        []
        {
            delete fuzzerFramework;
            fuzzerFramework = nullptr;
        });
    return 0;
}
