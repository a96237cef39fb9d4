#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <csignal>

int main (int argc, char* argv[])
{
    // Past a file-size limit the system would end the process before it could delete its partial output;
    // ignored, the write fails instead and the render reports it.
    std::signal (SIGXFSZ, SIG_IGN);

    // The processor's parameter tree runs a timer and posts messages, as it does in a host.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return RenderCommand::run (arguments);
}
