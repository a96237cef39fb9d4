// Drives the processor as an erratic host would: prepares it at any sample rate, maximum block size and
// channel layout, sets parameters to any value (NaN, infinities, out of range) and processes blocks of
// any length and width, now and then with a non-finite sample in them. Nothing may crash or hang, and as
// long as every input sample so far was finite, so is every output sample.
// Built as a libFuzzer target by fuzz.sh, and replayed over its corpus as an ordinary test.

#include "FuzzInput.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/ExpectedAssertions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
constexpr int largestBlock = 1 << 14;
constexpr int mostSamplesPerInput = 1 << 16; // keeps every input quick, so that a slow one stands out
constexpr int mostChannels = 8;

/** The fuzzer's bytes, read front to back; reads past the end give zeros. */
class Bytes
{
public:
    Bytes (const uint8_t* data, size_t size) : bytes (data), remaining (size) {}

    bool isEmpty() const { return remaining == 0; }

    template <typename Value> Value read()
    {
        Value value {};
        const size_t count = std::min (sizeof (Value), remaining);
        std::memcpy (&value, bytes, count);
        bytes += count;
        remaining -= count;
        return value;
    }

private:
    const uint8_t* bytes;
    size_t remaining;
};

enum Operation
{
    prepare,
    setParameter,
    process,
    numOperations
};

class Session
{
public:
    void run (Bytes& bytes)
    {
        while (! bytes.isEmpty() && samplesLeft > 0)
        {
            switch (bytes.read<uint8_t>() % numOperations)
            {
            case prepare:
                prepareAsHost (bytes);
                break;
            case setParameter:
                setParameterAsHost (bytes);
                break;
            case process:
                processBlock (bytes);
                break;
            default:
                break;
            }
        }
    }

private:
    void prepareAsHost (Bytes& bytes)
    {
        const auto flags = bytes.read<uint8_t>();
        const auto rate = bytes.read<double>();
        const auto maximumBlock = bytes.read<int32_t>();

        // Layouts other than mono and stereo are refused by the processor, and the old one stays.
        const auto set = juce::AudioChannelSet::canonicalChannelSet ((flags & 0x0f) % (mostChannels + 1));
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);

        // Not every host tells the processor its rate before preparing it.
        if ((flags & 0x80) != 0)
            processor.setRateAndBufferSizeDetails (rate, maximumBlock);

        processor.prepareToPlay (rate, maximumBlock);
    }

    void setParameterAsHost (Bytes& bytes)
    {
        const auto& parameters = processor.getParameters();
        auto* parameter = parameters[bytes.read<uint8_t>() % parameters.size()];
        parameter->setValue (bytes.read<float>());
    }

    void processBlock (Bytes& bytes)
    {
        const int numSamples = std::min ((int) (bytes.read<uint16_t>() % (largestBlock + 1)), samplesLeft);
        const int numChannels = bytes.read<uint8_t>() % (mostChannels + 1);
        const auto poison = bytes.read<uint8_t>();
        samplesLeft -= numSamples;

        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, (float) bytes.read<int16_t>() / 32768.0f);

        if ((poison & 1) != 0 && numChannels > 0 && numSamples > 0)
        {
            const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity() };
            buffer.setSample (0, (poison >> 3) % numSamples, nonFinite[(poison >> 1) % 3]);
            allInputFinite = false;
        }

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        if (allInputFinite)
            requireFinite (buffer);
    }

    static void requireFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                {
                    std::fprintf (stderr, "processing broken: non-finite output for finite input\n");
                    std::abort();
                }
    }

    VacilloAudioProcessor processor;
    bool allInputFinite = true;
    int samplesLeft = mostSamplesPerInput;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Values outside 0 to 1 break the framework's contract for parameters, and its range conversions say so
    // wherever they meet one; a host may send them all the same, and the processor must survive them.
    const FuzzInput input;
    const ExpectedAssertions hostValuesOutOfRange ("juce_NormalisableRange.h");
    Bytes bytes (data, size);
    Session().run (bytes);
    return 0;
}
