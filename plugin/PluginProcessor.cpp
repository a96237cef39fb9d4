#include "PluginProcessor.h"

#include "PluginEditor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
constexpr int parameterVersion = 6;

constexpr double maximumDelaySeconds = 0.02;
constexpr double lineMarginSamples = 2.0;

constexpr float fastSmoothingSeconds = 0.0025f;
constexpr float slowSmoothingSeconds = 0.025f;
constexpr float percent = 0.01f;

/** Zero, negative, not-a-number or absurdly high rates are not processed at: they would size the lines
    from garbage and leave the modulators' clocks stuck on NaN. */
bool isUsableSampleRate (double sampleRate) { return sampleRate > 0.0 && sampleRate <= 10.0e6; }

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name, float minimum,
                                                               float maximum, float interval, float centre)
{
    juce::NormalisableRange<float> range (minimum, maximum, interval);
    range.setSkewForCentre (centre);
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name, range,
                                                        centre);
}

juce::AudioParameterFloat& floatParameter (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return *dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (id));
}

/** Each instance wanders its own way unless a seed is set. */
uint32_t freshSeed()
{
    static std::atomic<uint32_t> instanceCount { 0 };
    const auto ticks = (uint64_t) juce::Time::getHighResolutionTicks();
    return (uint32_t) (ticks ^ (ticks >> 32)) ^ (++instanceCount * 0x9E3779B9u);
}

/** How deep elements nest in XML text, counting each "<name" as a level down and each "</" or "/>" as a
    level up; a '<' cannot stand inside a value in well-formed XML, so this bounds the real depth. */
int nestingDepth (std::string_view text)
{
    int depth = 0, deepest = 0;

    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '<' && text[i + 1] == '/')
            --depth;
        else if (text[i] == '/' && text[i + 1] == '>')
            --depth;
        else if (text[i] == '<' && text[i + 1] != '?' && text[i + 1] != '!')
            deepest = std::max (deepest, ++depth);
    }

    return deepest;
}

/** Whether the framework's XML parser can safely be given a state block's text, as its reader takes it
    (from byte 8, at most the length field's count of bytes, up to a zero byte). The parser reads past the
    end of text with broken UTF-8 sequences, loops for ever on a processing instruction followed by text
    inside an element, and recurses once per level of nesting until the stack runs out. Saved states hold
    none of these (a processing instruction comes only before the root element, as the XML declaration,
    and elements nest two deep), so a damaged block that does is turned away before parsing. */
bool isSafeToParse (const void* data, int sizeInBytes)
{
    constexpr int deepestNesting = 32;

    if (data == nullptr || sizeInBytes < 9)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return false;

    const auto maximumLength = (size_t) juce::jmin (length, sizeInBytes - 8);
    const std::string_view text (bytes + 8, strnlen (bytes + 8, maximumLength));

    size_t root = 0;
    while ((root = text.find ('<', root)) != std::string_view::npos && root + 1 < text.size() &&
           (text[root + 1] == '?' || text[root + 1] == '!'))
        ++root;

    const bool instructionInsideRoot =
        root != std::string_view::npos && text.find ("<?", root) != std::string_view::npos;

    return ! instructionInsideRoot && nestingDepth (text) <= deepestNesting &&
           juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size());
}

/** XML allows an attribute only once per element. The framework's parser accepts repeats and keeps them
    all as properties of the tree, and then a parameter would take the first value while the next save
    writes the last: reject such documents. */
bool hasUniqueProperties (const juce::ValueTree& tree)
{
    std::vector<const char*> names; // identifiers are pooled: one name, one address
    names.reserve ((size_t) tree.getNumProperties());

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());

    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return false;

    for (const auto& child : tree)
        if (! hasUniqueProperties (child))
            return false;

    return true;
}

/** The two neighbouring samples of one channel's delay line and what to make of them. */
struct PathRead
{
    float gain, delay, newer, older;

    float output() const noexcept
    {
        const float fraction = delay - std::floor (delay);
        return gain * ((1.0f - fraction) * newer + fraction * older);
    }
};

PathRead runPath (RandomModulator& pitch, RandomModulator& dynamics, Delay& line, float input,
                  double maximumDelaySamples)
{
    const float pitchFactor = pitch.getNext();
    line.buffer[(size_t) line.writeIndex] = input;
    const float gain = dynamics.getNext();

    const float delay = (float) ((double) (1.0f - pitchFactor) * maximumDelaySamples);
    const float newer = line.readAt ((int) std::floor (delay));
    const float older = line.readAt ((int) std::ceil (delay));

    if (++line.writeIndex == (int) line.buffer.size())
        line.writeIndex = 0;

    return { gain, delay, newer, older };
}
} // namespace

VacilloAudioProcessor::VacilloAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, "PARAMETERS", createParameterLayout()), randomGenerator (freshSeed()),
      pitchSpeedReader (floatParameter (parameterTree, "pitch speed")),
      pitchAmountReader (floatParameter (parameterTree, "pitch amount")),
      pitchStereoReader (floatParameter (parameterTree, "pitch stereo")),
      dynamicsSpeedReader (floatParameter (parameterTree, "dynamics speed")),
      dynamicsAmountReader (floatParameter (parameterTree, "dynamics amount")),
      dynamicsStereoReader (floatParameter (parameterTree, "dynamics stereo"))
{
    pitchSpeedParameter = parameterTree.getParameter ("pitch speed");
    pitchAmountParameter = parameterTree.getParameter ("pitch amount");
    pitchStereoParameter = parameterTree.getParameter ("pitch stereo");
    dynamicsSpeedParameter = parameterTree.getParameter ("dynamics speed");
    dynamicsAmountParameter = parameterTree.getParameter ("dynamics amount");
    dynamicsStereoParameter = parameterTree.getParameter ("dynamics stereo");

    dynamicsModulatorLeft.follower = &dynamicsModulatorRight;
    dynamicsModulatorRight.leader = &dynamicsModulatorLeft;
    pitchModulatorLeft.follower = &pitchModulatorRight;
    pitchModulatorRight.leader = &pitchModulatorLeft;

    for (auto* modulator : modulators())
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
    return {
        makeFloatParameter ("pitch speed", "Pitch speed", 0.1f, 20.0f, 0.001f, 2.0f),
        makeFloatParameter ("pitch amount", "Pitch amount", 0.0f, 100.0f, 0.01f, 20.0f),
        makeFloatParameter ("pitch stereo", "Pitch stereo", 0.0f, 100.0f, 0.01f, 50.0f),
        makeFloatParameter ("dynamics speed", "Dynamics speed", 0.1f, 20.0f, 0.001f, 2.0f),
        makeFloatParameter ("dynamics amount", "Dynamics amount", 0.0f, 100.0f, 0.01f, 40.0f),
        makeFloatParameter ("dynamics stereo", "Dynamics stereo", 0.0f, 100.0f, 0.01f, 50.0f),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "ui dark mode", parameterVersion },
                                                    "UI Dark Mode", false),
    };
}

const juce::String VacilloAudioProcessor::getName() const { return "Vacillo"; }

void VacilloAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // processBlock stays silent until a usable rate comes.
    if (! isUsableSampleRate (sampleRate))
        return;

    const float rate = (float) sampleRate;

    for (auto* modulator : modulators())
        modulator->sampleRate = rate;

    const int length = (int) (maximumDelaySeconds * sampleRate + lineMarginSamples);
    delayLeft.setLength (length);
    delayRight.setLength (length);

    const float fast = ParameterSmoother::coefficientFor (fastSmoothingSeconds, rate);
    pitchSpeedSmoother.coefficient = fast;
    pitchAmountSmoother.coefficient = ParameterSmoother::coefficientFor (slowSmoothingSeconds, rate);
    pitchStereoSmoother.coefficient = fast;
    dynamicsSpeedSmoother.coefficient = fast;
    dynamicsAmountSmoother.coefficient = fast;
    dynamicsStereoSmoother.coefficient = fast;

    for (auto* smoother : { &pitchSpeedSmoother, &pitchAmountSmoother, &pitchStereoSmoother, &dynamicsSpeedSmoother,
                            &dynamicsAmountSmoother, &dynamicsStereoSmoother })
        smoother->isFirstSample = true;
}

void VacilloAudioProcessor::releaseResources() {}

void VacilloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (numSamples <= 0)
        return;

    if (numInputs <= 0 || ! isUsableSampleRate (getSampleRate()))
    {
        buffer.clear();
        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();
    const double maximumDelaySamples = maximumDelaySeconds * getSampleRate();
    const bool useCache = cachePlainValues;
    ModulationTrace* const trace = modulationTrace;

    for (int j = 0; j < numSamples; ++j)
    {
        const float pitchSpeed = pitchSpeedSmoother.process (pitchSpeedReader.read (useCache));
        const float pitchAmount = pitchAmountSmoother.process (pitchAmountReader.read (useCache) * percent);
        const float pitchStereo = pitchStereoSmoother.process (pitchStereoReader.read (useCache) * percent);
        const float dynamicsSpeed = dynamicsSpeedSmoother.process (dynamicsSpeedReader.read (useCache));
        const float dynamicsAmount = dynamicsAmountSmoother.process (dynamicsAmountReader.read (useCache) * percent);
        const float dynamicsStereo = dynamicsStereoSmoother.process (dynamicsStereoReader.read (useCache) * percent);

        pitchModulatorLeft.speed = pitchSpeed;
        pitchModulatorLeft.amount = pitchAmount;
        pitchModulatorLeft.stereo = pitchStereo;
        pitchModulatorRight.speed = pitchSpeed;
        pitchModulatorRight.amount = pitchAmount;
        dynamicsModulatorLeft.speed = dynamicsSpeed;
        dynamicsModulatorLeft.amount = dynamicsAmount;
        dynamicsModulatorLeft.stereo = dynamicsStereo;
        dynamicsModulatorRight.speed = dynamicsSpeed;
        dynamicsModulatorRight.amount = dynamicsAmount;

        const float inputLeft = channels[0][j];
        const float inputRight = channels[1 % numInputs][j];

        const auto left =
            runPath (pitchModulatorLeft, dynamicsModulatorLeft, delayLeft, inputLeft, maximumDelaySamples);
        const auto right =
            runPath (pitchModulatorRight, dynamicsModulatorRight, delayRight, inputRight, maximumDelaySamples);

        if (trace != nullptr && j < trace->capacity)
        {
            trace->delay[0][j] = left.delay;
            trace->delay[1][j] = right.delay;
            trace->gain[0][j] = left.gain;
            trace->gain[1][j] = right.gain;
        }

        if (numOutputs > 0)
        {
            const float outputs[2] = { left.output(), right.output() };

            for (int c = 0; c < numOutputs; ++c)
                channels[c][j] = outputs[c % 2];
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
    if (! isSafeToParse (data, sizeInBytes))
        return;

    const std::unique_ptr<juce::XmlElement> xml (getXmlFromBinary (data, sizeInBytes));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterTree.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (hasUniqueProperties (tree))
        parameterTree.replaceState (tree);
}

bool VacilloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

std::array<RandomModulator*, 4> VacilloAudioProcessor::modulators()
{
    return { &dynamicsModulatorLeft, &dynamicsModulatorRight, &pitchModulatorLeft, &pitchModulatorRight };
}

void VacilloAudioProcessor::setRandomSeed (uint32_t seed) { randomGenerator.seed (seed); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VacilloAudioProcessor(); }
