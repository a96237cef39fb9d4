#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "StateLoader.h"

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

juce::AudioParameterFloat& floatParameter (juce::AudioProcessorValueTreeState& tree, ParameterTable::Index index)
{
    return *dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (ParameterTable::get (index).id));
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

/** Writes the input into the line and reads it at the delay the pitch factor sets. */
forcedinline PathRead readPath (Delay& line, float input, float pitchFactor, float gain, double maximumDelaySamples)
{
    line.buffer[(size_t) line.writeIndex] = input;

    const float delay = (float) ((double) (1.0f - pitchFactor) * maximumDelaySamples);
    const int newerSteps = (int) delay;
    const int olderSteps = (float) newerSteps < delay ? newerSteps + 1 : newerSteps;
    const auto [newer, older] = line.readNeighbours (newerSteps, olderSteps);

    if (++line.writeIndex == (int) line.buffer.size())
        line.writeIndex = 0;

    return { gain, delay, newer, older, newerSteps };
}

/** What the smoothers' inputs are multiplied by: the table's scale of each parameter. */
Controls makeControlScales()
{
    Controls scales;

    for (size_t k = 0; k < ParameterTable::floats.size(); ++k)
        scales.set (k, ParameterTable::floats[k].scale);

    return scales;
}

const Controls controlScales = makeControlScales();

/** The smoothers' inputs for the stored values just loaded: plain values, the percentages scaled to 0-1. */
[[gnu::noinline]] Controls inputsFor (const std::array<ParameterReader*, ParameterTable::floats.size()>& readers,
                                      const std::array<float, ParameterTable::floats.size()>& loaded)
{
    Controls plain;

    for (size_t k = 0; k < readers.size(); ++k)
        plain.set (k, readers[k]->plainValueOf (loaded[k]));

    return plain * controlScales;
}
} // namespace

VacilloAudioProcessor::VacilloAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, "PARAMETERS", createParameterLayout()), randomGenerator (freshSeed()),
      pitchSpeedReader (floatParameter (parameterTree, ParameterTable::pitchSpeed)),
      pitchAmountReader (floatParameter (parameterTree, ParameterTable::pitchAmount)),
      pitchStereoReader (floatParameter (parameterTree, ParameterTable::pitchStereo)),
      dynamicsSpeedReader (floatParameter (parameterTree, ParameterTable::dynamicsSpeed)),
      dynamicsAmountReader (floatParameter (parameterTree, ParameterTable::dynamicsAmount)),
      dynamicsStereoReader (floatParameter (parameterTree, ParameterTable::dynamicsStereo))
{
    dynamicsModulatorLeft.follower = &dynamicsModulatorRight;
    dynamicsModulatorRight.leader = &dynamicsModulatorLeft;
    pitchModulatorLeft.follower = &pitchModulatorRight;
    pitchModulatorRight.leader = &pitchModulatorLeft;

    for (auto* modulator : modulatorsInCallOrder())
        modulator->random = &randomGenerator;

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

    const float rate = (float) sampleRate;

    for (auto* modulator : modulatorsInCallOrder())
        modulator->sampleRate = rate;

    const int length = (int) (maximumDelaySeconds * sampleRate + lineMarginSamples);
    delayLeft.setLength (length);
    delayRight.setLength (length);

    const auto parameterSmoothers = smoothers();

    for (size_t k = 0; k < parameterSmoothers.size(); ++k)
    {
        parameterSmoothers[k]->coefficient =
            ParameterSmoother::coefficientFor (ParameterTable::floats[k].smoothingSeconds, rate);
        parameterSmoothers[k]->isFirstSample = true;
    }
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

    auto* const* channels = buffer.getArrayOfWritePointers();

    if (modulationTrace != nullptr)
        processSamples<2, true> (channels, numSamples, numInputs, numOutputs);
    else if (getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 1)
        processSamples<1, false> (channels, numSamples, numInputs, numOutputs);
    else
        processSamples<2, false> (channels, numSamples, numInputs, numOutputs);
}

std::array<ParameterReader*, ParameterTable::floats.size()> VacilloAudioProcessor::readers()
{
    return { &pitchSpeedReader,    &pitchAmountReader,    &pitchStereoReader,
             &dynamicsSpeedReader, &dynamicsAmountReader, &dynamicsStereoReader };
}

std::array<ParameterSmoother*, ParameterTable::floats.size()> VacilloAudioProcessor::smoothers()
{
    return { &pitchSpeedSmoother,    &pitchAmountSmoother,    &pitchStereoSmoother,
             &dynamicsSpeedSmoother, &dynamicsAmountSmoother, &dynamicsStereoSmoother };
}

void VacilloAudioProcessor::smoothControls (Controls* values, bool* changed, int count)
{
    const auto parameterReaders = readers();
    const auto parameterSmoothers = smoothers();

    // The smoothers side by side in lanes for the stretch; their state goes back to them after it.
    std::array<float, ParameterTable::floats.size()> loaded;
    Controls output, feedback;
    bool isArmed = false;

    for (size_t k = 0; k < parameterReaders.size(); ++k)
    {
        loaded[k] = parameterReaders[k]->lastLoaded();
        output.set (k, parameterSmoothers[k]->lastOutput);
        feedback.set (k, parameterSmoothers[k]->coefficient);
        isArmed = isArmed || parameterSmoothers[k]->isFirstSample;
    }

    // Each sample loads the six values, and nothing else of the readers.
    const juce::AudioParameterFloat *p0 = &parameterReaders[0]->parameter, *p1 = &parameterReaders[1]->parameter,
                                    *p2 = &parameterReaders[2]->parameter, *p3 = &parameterReaders[3]->parameter,
                                    *p4 = &parameterReaders[4]->parameter, *p5 = &parameterReaders[5]->parameter;

    Controls input = inputsFor (parameterReaders, loaded);
    bool isSettled = controlsSettled && ! isArmed;

    for (int i = 0; i < count; ++i)
    {
        const bool inputsHold = haveSameBits (p0->get(), loaded[0]) && haveSameBits (p1->get(), loaded[1]) &&
                                haveSameBits (p2->get(), loaded[2]) && haveSameBits (p3->get(), loaded[3]) &&
                                haveSameBits (p4->get(), loaded[4]) && haveSameBits (p5->get(), loaded[5]);

        // Settled smoothers of unchanged inputs would give the modulators the controls they have.
        changed[i] = ! (isSettled && inputsHold);

        if (! changed[i])
            continue;

        if (! inputsHold) [[unlikely]]
        {
            // This sample's values, read once more: the ones compared may already be out of date.
            loaded = { p0->get(), p1->get(), p2->get(), p3->get(), p4->get(), p5->get() };
            input = inputsFor (parameterReaders, loaded);
        }

        Controls next = ParameterSmoother::glide (input, output, feedback);

        if (isArmed) [[unlikely]]
            for (size_t k = 0; k < parameterSmoothers.size(); ++k)
                if (parameterSmoothers[k]->isFirstSample)
                    next.set (k, input.get (k));

        // A step that left every output as it was will do so again for as long as the inputs hold. Only
        // the stretch's last step is asked: a few more steps of settled smoothers change nothing.
        isSettled = i + 1 == count && ! isArmed && haveSameBits (next, output);
        isArmed = false;
        output = next;
        values[i] = next;
    }

    // Every stretch has a sample, which took each armed smoother's input as it was.
    for (size_t k = 0; k < parameterSmoothers.size(); ++k)
    {
        parameterSmoothers[k]->lastOutput = output.get (k);
        parameterSmoothers[k]->isFirstSample = false;
    }

    controlsSettled = isSettled;
}

void VacilloAudioProcessor::setModulatorControls (const Controls& values)
{
    const auto& pitch = values.pitch;
    const auto& dynamics = values.dynamics;

    pitchModulatorLeft.speed = pitch[0];
    pitchModulatorLeft.amount = pitch[1];
    pitchModulatorLeft.stereo = pitch[2];
    pitchModulatorRight.speed = pitch[0];
    pitchModulatorRight.amount = pitch[1];
    dynamicsModulatorLeft.speed = dynamics[0];
    dynamicsModulatorLeft.amount = dynamics[1];
    dynamicsModulatorLeft.stereo = dynamics[2];
    dynamicsModulatorRight.speed = dynamics[0];
    dynamicsModulatorRight.amount = dynamics[1];
}

template <size_t numPaths>
forcedinline std::array<VacilloAudioProcessor::PathFactors, numPaths> VacilloAudioProcessor::nextFactors()
{
    // The leaders go first, pitch before dynamics: a leader whose movement is complete draws its next target
    // and its follower's before anything else of the sample. A follower shares its leader's time (the same
    // rate, the same speed on every sample, restarted together), so it takes its leader's clock, phase and
    // sine, and only its own targets make its factor.
    const float pitchSine = std::sin (pitchModulatorLeft.nextPhase());
    const float dynamicsSine = std::sin (dynamicsModulatorLeft.nextPhase());
    pitchModulatorRight.followLeader();
    dynamicsModulatorRight.followLeader();

    const PathFactors left { pitchModulatorLeft.factorAt (pitchSine), dynamicsModulatorLeft.factorAt (dynamicsSine) };

    if constexpr (numPaths == 1)
        return { left };
    else
        return { left, { pitchModulatorRight.factorAt (pitchSine), dynamicsModulatorRight.factorAt (dynamicsSine) } };
}

template <int numPaths, bool recordsTrace>
void VacilloAudioProcessor::processSamples (float* const* channels, int numSamples, int numInputs, int numOutputs)
{
    static_assert (numPaths == 2 || ! recordsTrace, "the trace records both paths");

    // The rate prepareToPlay accepted, which a host that never set the rate details would not report.
    const double maximumDelaySamples = maximumDelaySeconds * preparedRate;

    // Nothing of the delay lines feeds back into the modulators, so the modulators run a stretch of
    // samples ahead and the lines follow: two short loops keep more work in flight than one long one.
    constexpr int stretch = 64;
    std::array<Controls, stretch> controls;
    std::array<bool, stretch> controlsChanged;
    constexpr auto paths = (size_t) numPaths;
    std::array<std::array<PathFactors, paths>, stretch> factors;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = juce::jmin (stretch, numSamples - start);
        smoothControls (controls.data(), controlsChanged.data(), count);

        for (int i = 0; i < count; ++i)
        {
            if (controlsChanged[(size_t) i])
                setModulatorControls (controls[(size_t) i]);

            factors[(size_t) i] = nextFactors<paths>();
        }

        for (int i = 0; i < count; ++i)
        {
            const int j = start + i;
            const auto& left = factors[(size_t) i][0];
            const auto leftRead = readPath (delayLeft, channels[0][j], left.pitch, left.gain, maximumDelaySamples);

            if constexpr (numPaths == 1)
            {
                if (numOutputs > 0)
                    channels[0][j] = leftRead.output();
            }
            else
            {
                const auto& right = factors[(size_t) i][1];
                const auto rightRead =
                    readPath (delayRight, channels[1 % numInputs][j], right.pitch, right.gain, maximumDelaySamples);

                if constexpr (recordsTrace)
                {
                    if (j < modulationTrace->capacity)
                    {
                        modulationTrace->delay[0][j] = leftRead.delay;
                        modulationTrace->delay[1][j] = rightRead.delay;
                        modulationTrace->gain[0][j] = leftRead.gain;
                        modulationTrace->gain[1][j] = rightRead.gain;
                    }
                }

                if (numOutputs > 0)
                {
                    const float outputs[2] = { leftRead.output(), rightRead.output() };

                    for (int c = 0; c < numOutputs; ++c)
                        channels[c][j] = outputs[c % 2];
                }
            }
        }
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

std::array<RandomModulator*, 4> VacilloAudioProcessor::modulatorsInCallOrder()
{
    return { &pitchModulatorLeft, &dynamicsModulatorLeft, &pitchModulatorRight, &dynamicsModulatorRight };
}

void VacilloAudioProcessor::setRandomSeed (uint32_t seed) { randomGenerator.seed (seed); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VacilloAudioProcessor(); }
