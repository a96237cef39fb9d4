#include "Renderer.h"
#include "input/DemoSignalReader.h"
#include "plot/ModulationPlot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Every allocation made on the test's own thread is counted, to show that the render loop makes none.
// Other threads are left out: the framework's timer thread allocates now and then in some versions,
// however long a render takes.
namespace
{
thread_local long allocationCount = 0;
}

void* operator new (std::size_t size)
{
    ++allocationCount;

    if (void* memory = std::malloc (size > 0 ? size : 1))
        return memory;

    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }

namespace
{
constexpr int blockSize = 256;

/** Allocations made by a render of so many blocks of the demo signal, with the plot's envelope, into a
    WAV file of this depth: floating point at 32 bits, dithered integers below. */
long countAllocationsToRender (int numBlocks, int bitsPerSample)
{
    VacilloAudioProcessor processor;
    processor.setRandomSeed (1);

    DemoSignalReader source;
    source.lengthInSamples = numBlocks * blockSize;

    juce::TemporaryFile output (".wav");
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (output.getFile()), source.sampleRate, source.numChannels, bitsPerSample, {}, 0));

    ModulationEnvelope envelope ((int) source.numChannels, source.lengthInSamples, ModulationPlot::getDataWidth(),
                                 source.sampleRate);
    Renderer renderer (processor, blockSize);
    renderer.onProgress = [] (juce::int64) {};
    renderer.ditherSeed = 1;

    const long before = allocationCount;
    EXPECT_TRUE (renderer.render (source, *writer, &envelope).wasOk());
    return allocationCount - before;
}
} // namespace

class RenderAllocationTest : public ::testing::TestWithParam<int>
{
};

TEST_P (RenderAllocationTest, RenderLoopMakesNoAllocationPerBlock)
{
    // Both renders span several of the renderer's large reads and writes, of 256 blocks each.
    EXPECT_EQ (countAllocationsToRender (2000, GetParam()), countAllocationsToRender (600, GetParam()));
}

INSTANTIATE_TEST_SUITE_P (Depths, RenderAllocationTest, ::testing::Values (16, 24, 32));
