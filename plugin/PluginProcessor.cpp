#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "state/StateLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr int parameterVersion = 6;

constexpr double maximumDelaySeconds = 0.02;
constexpr double lineMarginSamples = 2.0;

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const FloatParameterInfo& info)
{
    juce::NormalisableRange<float> range (info.minimum, info.maximum, info.interval);
    range.setSkewForCentre (info.centre);
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { info.id, parameterVersion }, info.name,
                                                        range, info.defaultValue);
}

/** Each instance wanders its own way unless a seed is set. */
uint32_t freshSeed()
{
    static std::atomic<uint32_t> instanceCount { 0 };
    const auto ticks = (uint64_t) juce::Time::getHighResolutionTicks();
    return (uint32_t) (ticks ^ (ticks >> 32)) ^ (++instanceCount * 0x9E3779B9u);
}

/** The two neighbouring samples of one channel's delay line and what to make of them. The delay is
    never negative (the pitch factor never exceeds 1), so truncation gives its floor. */
struct PathRead
{
    float gain, delay, newer, older;
    int newerSteps;

    float output() const noexcept
    {
        const float fraction = delay - (float) newerSteps;
        return gain * ((1.0f - fraction) * newer + fraction * older);
    }
};

/** The delay the pitch factor sets: up to the longest delay, as the factor falls from 1. */
forcedinline float delayFor (float pitchFactor, double maximumDelaySamples)
{
    return (float) ((double) (1.0f - pitchFactor) * maximumDelaySamples);
}

/** Writes the input into the line and reads it at the delay the pitch factor sets. */
forcedinline PathRead readPath (Delay& line, float input, ModulatorPairs::PathFactors factors,
                                double maximumDelaySamples)
{
    line.buffer[(size_t) line.writeIndex] = input;

    const float gain = factors.gain;
    const float delay = delayFor (factors.pitch, maximumDelaySamples);
    const int newerSteps = (int) delay;
    const int olderSteps = (float) newerSteps < delay ? newerSteps + 1 : newerSteps;
    const auto [newer, older] = line.readNeighbours (newerSteps, olderSteps);

    if (++line.writeIndex == (int) line.buffer.size())
        line.writeIndex = 0;

    return { gain, delay, newer, older, newerSteps };
}

} // namespace

VacilloAudioProcessor::VacilloAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, "PARAMETERS", createParameterLayout()), randomGenerator (freshSeed()),
      controls (parameterTree, { &pitchSpeedSmoother, &pitchAmountSmoother, &pitchStereoSmoother,
                                 &dynamicsSpeedSmoother, &dynamicsAmountSmoother, &dynamicsStereoSmoother })
{
    modulatorPairs().link (randomGenerator);
    recordSnappedDefaults();
}

void VacilloAudioProcessor::recordSnappedDefaults()
{
    // The tree's adapters start from each default converted without snapping to the parameter's steps
    // (39.99999618530273 for 40). Some framework versions compare values within float tolerance and
    // then never replace that with the snapped default, so a fresh instance would save the unsnapped
    // text. Tell every adapter its parameter's value once, and write that value into the tree.
    for (auto* parameter : getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        const float value = parameter->getValue();

        parameter->sendValueChangedMessageToListeners (value);
        parameterTree.state.getChildWithProperty ("id", ranged.paramID)
            .setProperty ("value", ranged.convertFrom0to1 (value), nullptr);
    }
}

VacilloAudioProcessor::~VacilloAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VacilloAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& info : ParameterTable::floats)
        layout.add (makeFloatParameter (info));

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParameterTable::darkModeId, parameterVersion }, ParameterTable::darkModeName, false));
    return layout;
}

const juce::String VacilloAudioProcessor::getName() const { return "Vacillo"; }

void VacilloAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // processBlock stays silent until a usable rate comes.
    preparedRate = isUsableSampleRate (sampleRate) ? sampleRate : 0.0;

    if (preparedRate == 0.0)
        return;

    modulatorPairs().setSampleRate ((float) sampleRate);

    const int length = (int) (maximumDelaySeconds * sampleRate + lineMarginSamples);
    delayLeft.setLength (length);
    delayRight.setLength (length);

    controls.prepare ((float) sampleRate);
}

void VacilloAudioProcessor::releaseResources() {}

bool VacilloAudioProcessor::isUsableSampleRate (double sampleRate)
{
    return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;
}

void VacilloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (numSamples <= 0)
        return;

    if (numInputs <= 0 || preparedRate == 0.0)
    {
        buffer.clear();
        return;
    }

    // A mono layout runs the left path alone; the trace records both paths.
    auto* const* channels = buffer.getArrayOfWritePointers();

    if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 1 && modulationTrace == nullptr)
        processSamples<1> (channels, numSamples, numInputs, numOutputs);
    else
        processSamples<2> (channels, numSamples, numInputs, numOutputs);
}

template <size_t numPaths>
void VacilloAudioProcessor::processSamples (float* const* channels, int numSamples, int numInputs, int numOutputs)
{
    // The rate prepareToPlay accepted, which a host that never set the rate details would not report.
    const double maximumDelaySamples = maximumDelaySeconds * preparedRate;

    auto modulators = modulatorPairs();
    std::array<Controls, stretchLength> stretchControls;
    std::array<bool, stretchLength> controlsChanged;
    StretchFactors<numPaths> factors;

    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const int count = juce::jmin (stretchLength, numSamples - start);

        // Controls and modulation run a stretch ahead of the lines, as nothing of the lines feeds back into
        // them: two short loops keep more work in flight than one long one.
        controls.readAhead (stretchControls.data(), controlsChanged.data(), count);

        for (int i = 0; i < count; ++i)
        {
            if (controlsChanged[(size_t) i])
                modulators.setControls (stretchControls[(size_t) i]);

            factors[(size_t) i] = modulators.template next<numPaths>();
        }

        // Delay, gain and output, sample by sample. Each path reads its own channel, and a mono input feeds
        // both; even output channels take the left path, odd ones the right.
        for (int i = 0; i < count; ++i)
        {
            const int j = start + i;
            const auto left = readPath (delayLeft, channels[0][j], factors[(size_t) i][0], maximumDelaySamples);

            if constexpr (numPaths == 1)
            {
                if (numOutputs > 0)
                    channels[0][j] = left.output();
            }
            else
            {
                const auto right =
                    readPath (delayRight, channels[1 % numInputs][j], factors[(size_t) i][1], maximumDelaySamples);
                const float outputs[2] = { left.output(), right.output() };

                for (int c = 0; c < numOutputs; ++c)
                    channels[c][j] = outputs[c % 2];
            }
        }

        if constexpr (numPaths == 2)
            if (modulationTrace != nullptr)
                recordTrace (factors, start, count, maximumDelaySamples);
    }
}

void VacilloAudioProcessor::recordTrace (const StretchFactors<2>& factors, int start, int count,
                                         double maximumDelaySamples)
{
    for (int i = 0; i < count && start + i < modulationTrace->capacity; ++i)
        for (size_t path = 0; path < 2; ++path)
        {
            modulationTrace->delay[path][start + i] = delayFor (factors[(size_t) i][path].pitch, maximumDelaySamples);
            modulationTrace->gain[path][start + i] = factors[(size_t) i][path].gain;
        }
}

double VacilloAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VacilloAudioProcessor::acceptsMidi() const { return false; }
bool VacilloAudioProcessor::producesMidi() const { return false; }
bool VacilloAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VacilloAudioProcessor::createEditor() { return new VacilloAudioProcessorEditor (*this); }

bool VacilloAudioProcessor::hasEditor() const { return true; }

int VacilloAudioProcessor::getNumPrograms() { return 1; }
int VacilloAudioProcessor::getCurrentProgram() { return 0; }
void VacilloAudioProcessor::setCurrentProgram (int) {}
const juce::String VacilloAudioProcessor::getProgramName (int) { return {}; }
void VacilloAudioProcessor::changeProgramName (int, const juce::String&) {}

void VacilloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterTree.copyState();
    const std::unique_ptr<juce::XmlElement> xml (state.createXml());
    copyXmlToBinary (*xml, destData);
}

void VacilloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host has no use for the reason a block was refused: the current values simply stay.
    StateLoader (parameterTree).load (data, sizeInBytes);
}

bool VacilloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void VacilloAudioProcessor::setRandomSeed (uint32_t seed) { randomGenerator.seed (seed); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VacilloAudioProcessor(); }
