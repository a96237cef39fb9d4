#include "RenderCommand.h"

#include <juce_events/juce_events.h>

int main (int argc, char* argv[])
{
    // The processor's parameter tree runs a timer and posts messages, as it does in a host.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return RenderCommand::run (arguments);
}
