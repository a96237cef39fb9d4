#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

// What a busy host does to an instance at once: automation from two threads, project saves and
// restores from a third, while the audio thread processes. Run under ThreadSanitizer to look for races
// (see the README); in the ordinary run it checks that nothing breaks and the output stays sound.
TEST (Stress, ParametersAndStateChangeWhileProcessing)
{
    VacilloAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };

    auto automate = [&] (uint32_t seed)
    {
        std::mt19937 engine (seed);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        auto& parameters = processor.getParameters();
        while (running)
            parameters[(int) (engine() % 7)]->setValueNotifyingHost (value (engine));
    };

    auto saveAndRestore = [&]
    {
        while (running)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
    };

    std::thread first (automate, 1u), second (automate, 2u), third (saveAndRestore);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    bool bounded = true;

    for (int block = 0; block < 2000; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, std::sin (0.01f * (float) (block * 256 + i + c)));

        processor.processBlock (buffer, midi);
        bounded = bounded && buffer.getMagnitude (0, 256) <= 1.0f && std::isfinite (buffer.getSample (0, 0));
    }

    running = false;
    first.join();
    second.join();
    third.join();

    EXPECT_TRUE (bounded);
}
