// Feeds arbitrary bytes to what checks an input file before the renderer reads it: the walk over a chunked
// container's chunks, the walk over an Ogg file's pages, and the reader's opening and reading of the file
// (FLAC by libFLAC, the rest by libsndfile), which must end in a reader or a reason, never a crash, a hang or
// a read outside the file. Built as a libFuzzer target by fuzz.sh, and replayed over its corpus as a test.

#include "FuzzInput.h"
#include "input/ContainerLayout.h"
#include "input/InputReader.h"
#include "input/OggLayout.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
/** The bytes as a file of their own, in memory: the reader opens a path, as the renderer does. */
class MemoryFile
{
public:
    MemoryFile (const uint8_t* data, size_t size) : descriptor (memfd_create ("input", MFD_CLOEXEC))
    {
        if (descriptor >= 0 && (size_t)::write (descriptor, data, size) != size)
        {
            ::close (descriptor);
            descriptor = -1;
        }
    }

    ~MemoryFile()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool isOpen() const { return descriptor >= 0; }
    juce::File getPath() const { return juce::File ("/proc/self/fd/" + juce::String (descriptor)); }

private:
    int descriptor;
};

void readAll (InputReader& reader)
{
    // Enough frames to reach the end of any input small enough to fuzz, in the blocks the renderer reads.
    constexpr int blockFrames = 4096;
    constexpr juce::int64 mostFrames = 1 << 22;
    juce::AudioBuffer<float> block ((int) reader.numChannels, blockFrames);
    const auto frames = juce::jmin (reader.lengthInSamples, mostFrames);

    for (juce::int64 start = 0; start < frames; start += blockFrames)
        if (! reader.read (&block, 0, (int) juce::jmin ((juce::int64) blockFrames, frames - start), start, true, true))
            return;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const FuzzInput input;

    {
        juce::MemoryInputStream stream (data, size, false);
        ContainerLayout::Audio audio;
        ContainerLayout::findAudio (stream, audio);
    }

    {
        juce::MemoryInputStream stream (data, size, false);
        OggLayout::Stream ogg;
        OggLayout::walk (stream, ogg);
    }

    const MemoryFile file (data, size);

    if (! file.isOpen())
        return 0;

    auto result = juce::Result::ok();

    if (auto reader = InputReader::open (file.getPath(), result); reader != nullptr && reader->numChannels <= 8)
        readAll (*reader);

    return 0;
}
