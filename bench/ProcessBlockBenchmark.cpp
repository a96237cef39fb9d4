#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Cost of processBlock per stereo frame. Arguments: automate the parameters every block (0/1),
    convert every parameter every sample instead of only on change (0/1). */
void processBlock (benchmark::State& state)
{
    const bool automate = state.range (0) != 0;
    const bool convertEverySample = state.range (1) != 0;

    juce::ScopedJuceInitialiser_GUI framework;
    VacilloAudioProcessor processor;
    processor.cachePlainValues = ! convertEverySample;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.setRandomSeed (1);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, std::sin (0.05f * (float) (i * (c + 1))));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto& parameters = processor.getParameters();
    float position = 0.0f;

    for (auto _ : state)
    {
        if (automate)
        {
            position = position >= 1.0f ? 0.0f : position + 0.001f;
            for (int i = 0; i < 6; ++i)
                parameters[i]->setValueNotifyingHost (position);
        }

        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["time_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "automated", "convertEverySample" })
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 1 })
    ->Unit (benchmark::kMicrosecond);
