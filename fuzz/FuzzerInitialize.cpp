// Linked into the libFuzzer targets only: the processor's parameter tree needs the framework running, so
// the fuzzer starts it before the first input and keeps it until the process ends. The corpus tests start
// it in their own main instead.

#include <juce_events/juce_events.h>

juce::ScopedJuceInitialiser_GUI* fuzzerFramework = nullptr; // reachable, so not reported as a leak

extern "C" int LLVMFuzzerInitialize (int*, char***);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzerFramework = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}
