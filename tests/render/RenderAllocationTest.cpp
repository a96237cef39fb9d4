#include "DemoSignalReader.h"
#include "ModulationPlot.h"
#include "Renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation in this test program is counted, to show that the render loop makes none.
namespace
{
std::atomic<long> allocationCount { 0 };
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
    floating point WAV file. */
long countAllocationsToRender (int numBlocks)
{
    VacilloAudioProcessor processor;
    processor.setRandomSeed (1);

    DemoSignalReader source;
    source.lengthInSamples = numBlocks * blockSize;

    juce::TemporaryFile output (".wav");
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (output.getFile()), source.sampleRate, source.numChannels, 32, {}, 0));

    ModulationEnvelope envelope ((int) source.numChannels, source.lengthInSamples, ModulationPlot::getDataWidth(),
                                 source.sampleRate);
    Renderer renderer (processor, blockSize);
    renderer.onProgress = [] (double) {};

    const long before = allocationCount;
    EXPECT_TRUE (renderer.render (source, *writer, &envelope).wasOk());
    return allocationCount - before;
}
} // namespace

TEST (RenderAllocationTest, RenderLoopMakesNoAllocationPerBlock)
{
    EXPECT_EQ (countAllocationsToRender (200), countAllocationsToRender (20));
}
