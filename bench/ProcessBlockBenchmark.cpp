// The processor's cost per frame beside the oracle's, the plain transcription of the signal path the
// tests hold it to (with each parameter converted only when it changes, as the processor does). Each
// runs in stereo or mono, with its parameters held or all automated every block, as one instance or as
// 16 (each with its own lines and buffers, so the caches feel them).

#include "oracle/Engine.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct ProcessorInstance
{
    explicit ProcessorInstance (int channels)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.setRandomSeed (1);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    VacilloAudioProcessor& parameters() { return processor; }
    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    VacilloAudioProcessor processor;
    juce::MidiBuffer midi;
};

struct OracleInstance
{
    explicit OracleInstance (int channelsToProcess) : channels (channelsToProcess)
    {
        engine.cachePlainValues = true;
        engine.seed (1);
        engine.prepare (sampleRate);
    }

    VacilloAudioProcessor& parameters() { return holder; }
    void process (juce::AudioBuffer<float>& buffer) { engine.process (buffer, channels, channels); }

    VacilloAudioProcessor holder;
    oracle::Engine engine { holder.parameterTree };
    int channels;
};

juce::AudioBuffer<float> makeInput (int channels)
{
    juce::AudioBuffer<float> input (channels, blockSize);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, std::sin (0.05f * (float) (i * (c + 1))));
    return input;
}

/** Arguments: number of channels (1/2), automate every parameter every block (0/1), number of instances. */
template <typename Instance> void perFrame (benchmark::State& state)
{
    const auto channels = (int) state.range (0);
    const bool automate = state.range (1) != 0;
    const auto count = (size_t) state.range (2);

    juce::ScopedJuceInitialiser_GUI framework;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<juce::AudioBuffer<float>> buffers (count, juce::AudioBuffer<float> (channels, blockSize));
    for (size_t i = 0; i < count; ++i)
        instances.push_back (std::make_unique<Instance> (channels));

    const auto input = makeInput (channels);
    float position = 0.0f;

    for (auto _ : state)
    {
        position = position >= 1.0f ? 0.0f : position + 0.001f;

        for (size_t i = 0; i < count; ++i)
        {
            if (automate)
                for (int p = 0; p < 6; ++p)
                    instances[i]->parameters().getParameters()[p]->setValueNotifyingHost (position);

            buffers[i].makeCopyOf (input, true);
            instances[i]->process (buffers[i]);
            benchmark::DoNotOptimize (buffers[i].getReadPointer (0));
        }
    }

    const double frames = (double) state.iterations() * blockSize * (double) count;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void arguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "channels", "automated", "instances" })->ArgsProduct ({ { 2, 1 }, { 0, 1 }, { 1, 16 } });
    benchmark->Unit (benchmark::kMicrosecond);
    // A shared machine only ever slows a run down, so the fastest repetition is the one to compare.
    benchmark->ComputeStatistics ("min",
                                  [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
}
} // namespace

BENCHMARK_TEMPLATE (perFrame, ProcessorInstance)->Apply (arguments);
BENCHMARK_TEMPLATE (perFrame, OracleInstance)->Apply (arguments);
