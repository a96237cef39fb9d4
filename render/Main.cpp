#include "RenderCommand.h"
#include "StandardStreams.h"

#include <juce_events/juce_events.h>

#include <csignal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main (int argc, char* argv[])
{
    StandardStreams::keepOpen();

    // Past a file-size limit the system would end the process before it could delete its partial output;
    // ignored, the write fails instead and the render reports it.
    std::signal (SIGXFSZ, SIG_IGN);

#if defined(__GLIBC__)
    // Each file of a batch takes and gives back buffers of a few hundred KiB, its own and its codecs'. The C
    // library would map each one from the system afresh and take a page fault for every 4 KiB of it; kept
    // in the heap, the memory of one file serves the next.
    mallopt (M_MMAP_THRESHOLD, 16 << 20);
    mallopt (M_TRIM_THRESHOLD, 32 << 20);
#endif

    // The processor's parameter tree runs a timer and posts messages, as it does in a host.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return RenderCommand::run (arguments);
}
