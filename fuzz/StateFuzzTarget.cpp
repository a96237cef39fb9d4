// Feeds arbitrary bytes to the state loader, as a host restoring a damaged project would, then checks
// that what the processor saves afterwards is a well-formed block that loads back to the same values.
// Built as a libFuzzer target by fuzz.sh, and replayed over the corpus as an ordinary test.

#include "FuzzInput.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state round trip broken: %s\n", what);
        std::abort();
    }
}

void checkSavedBlock (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    require (block.getSize() >= 9, "saved block too short");
    require (std::memcmp (bytes, "VC2!", 4) == 0, "saved block has no magic number");

    uint32_t length = 0;
    std::memcpy (&length, bytes + 4, 4);
    require (juce::ByteOrder::swapIfBigEndian (length) == block.getSize() - 9, "length field does not match");
    require (bytes[block.getSize() - 1] == 0, "saved block is not terminated");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    const FuzzInput input;
    VacilloAudioProcessor processor;
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    checkSavedBlock (saved);

    VacilloAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& before = processor.getParameters();
    const auto& after = reloaded.getParameters();
    for (int i = 0; i < before.size(); ++i)
    {
        require (std::isfinite (before[i]->getValue()), "a loaded parameter is not a finite number");
        require (before[i]->getValue() == after[i]->getValue(), "a parameter did not survive the round trip");
    }

    return 0;
}
