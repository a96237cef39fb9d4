#pragma once

#include "ParameterTable.h"
#include "dsp/Delay.h"
#include "dsp/ModulatorPairs.h"
#include "dsp/ParameterSmoother.h"
#include "dsp/RandomGenerator.h"
#include "dsp/RandomModulator.h"
#include "dsp/SmoothedControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** Vacillo's audio processor: reads each channel through a delay line whose delay wanders at random
    and scales it by a gain that dips at random. */
class VacilloAudioProcessor : public juce::AudioProcessor
{
public:
    VacilloAudioProcessor();
    ~VacilloAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Rates from 1 kHz to 1 MHz cover every rate audio runs at. The processor stays silent at any other:
        zero, negative or not-a-number rates would size the lines from garbage, a tiny one makes the
        modulators' clock step infinite, and from a few MHz on the single-precision clock no longer
        advances at all. */
    static constexpr double lowestSampleRate = 1000.0;
    static constexpr double highestSampleRate = 1.0e6;
    static bool isUsableSampleRate (double sampleRate);

    /** Restarts the random source, so that a render can be repeated exactly. Not while processing. */
    void setRandomSeed (uint32_t seed);

    juce::AudioProcessorValueTreeState parameterTree;

    /** Where processBlock records, per sample, the delay (in samples) and the gain it applied to the
        left [0] and right [1] path. Offline tools set it to show the modulation; each array must
        hold `capacity` samples, and samples of a block beyond that are not recorded. */
    struct ModulationTrace
    {
        float* delay[2] = {};
        float* gain[2] = {};
        int capacity = 0;
    };

    ModulationTrace* modulationTrace = nullptr;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void recordSnappedDefaults();

    /** The samples the controls and the modulators run ahead of the delay lines. */
    static constexpr int stretchLength = 64;
    template <size_t numPaths>
    using StretchFactors = std::array<std::array<ModulatorPairs::PathFactors, numPaths>, stretchLength>;

    /** The signal path over a block, with one path (a mono layout) or two. */
    template <size_t numPaths>
    void processSamples (float* const* channels, int numSamples, int numInputs, int numOutputs);
    void recordTrace (const StretchFactors<2>& factors, int start, int count, double maximumDelaySamples);

    RandomModulator dynamicsModulatorLeft;
    RandomModulator dynamicsModulatorRight;
    RandomModulator pitchModulatorLeft;
    RandomModulator pitchModulatorRight;

    ParameterSmoother pitchSpeedSmoother;
    ParameterSmoother pitchAmountSmoother;
    ParameterSmoother pitchStereoSmoother;
    ParameterSmoother dynamicsSpeedSmoother;
    ParameterSmoother dynamicsAmountSmoother;
    ParameterSmoother dynamicsStereoSmoother;

    Delay delayLeft;
    Delay delayRight;

    RandomGenerator randomGenerator;

    /** The rate the last prepareToPlay accepted; 0 while there is none, and the processor is silent. */
    double preparedRate = 0.0;

    /** The six smoothers above, fed by the parameters. */
    SmoothedControls controls;

    /** The four modulators above, in their pairs. */
    ModulatorPairs modulatorPairs() noexcept
    {
        return { pitchModulatorLeft, pitchModulatorRight, dynamicsModulatorLeft, dynamicsModulatorRight };
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VacilloAudioProcessor)
};
