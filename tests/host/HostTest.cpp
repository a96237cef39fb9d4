/*
 * Loads the built Vacillo plug-in through JUCE's hosting classes and checks it as a host sees it,
 * once as VST3 and once as LV2. SetUp creates the format and finds exactly one description, load()
 * turns that into an instance with a bus layout, and the tests then drive the instance through
 * parameters, blocks of noise, saved state or its editor. Parameters are addressed by name through
 * one table of expected values, because the two formats order them differently. main brings up
 * JUCE before any test runs and keeps it until all have finished.
 */
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "AssertionFailureLogger.h"
#include "WindowManagerAtoms.h"

namespace
{
/** One plug-in format and where the build put Vacillo for it. */
struct Format
{
    const char* name;
    // A factory and not an object, because the table of formats is built before main starts JUCE;
    // SetUp calls it once per test.
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    // What findAllTypesForFile looks up: the path of the bundle for VST3, the plug-in's URI for
    // LV2.
    juce::String identifier;
    // Folders to search before the lookup, left empty for VST3, whose identifier is already a
    // path. LV2_PATH separates folders with colons and juce::FileSearchPath with semicolons, hence
    // the replacement where the table is filled.
    juce::String searchFolder;
};

// The test framework prints a parameter through this operator; without it a failure would show the
// raw bytes of the struct.
std::ostream& operator<< (std::ostream& out, const Format& format) { return out << format.name; }

/** A variable of the environment, or the fallback when it is unset or empty. */
juce::String environmentOr (const char* name, const char* fallback)
{
    const char* value = std::getenv (name);
    // The text is copied into the returned string, so later changes to the environment do not
    // reach it.
    return value != nullptr && *value != 0 ? value : fallback;
}

// The build's bundles, unless the environment names installed ones: the VST3 bundle itself, and the
// folders of LV2 bundles in the LV2_PATH form hosts read.
const Format formats[] = {
    { "VST3",
      [] { return std::make_unique<juce::VST3PluginFormat>(); },
      environmentOr ("VACILLO_VST3_BUNDLE", VACILLO_VST3_BUNDLE),
      {} },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, VACILLO_LV2_URI,
      environmentOr ("LV2_PATH", VACILLO_LV2_FOLDER).replaceCharacter (':', ';') },
};

struct ExpectedParameter
{
    const char* name;
    float minimum, maximum, defaultValue;
};

// Values are in the parameters' own units. The order matters: setNormalised and the state test use
// positions in this table, and the VST3 parameter list must match it entry by entry.
const ExpectedParameter expectedParameters[] = {
    { "Pitch speed", 0.1f, 20.0f, 2.0f },       { "Pitch amount", 0.0f, 100.0f, 20.0f },
    { "Pitch stereo", 0.0f, 100.0f, 50.0f },    { "Dynamics speed", 0.1f, 20.0f, 2.0f },
    { "Dynamics amount", 0.0f, 100.0f, 40.0f }, { "Dynamics stereo", 0.0f, 100.0f, 50.0f },
    { "UI Dark Mode", 0.0f, 1.0f, 0.0f },
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class Host : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        format = GetParam().create();

        // A URI says nothing about where its bundle lies, so the folders have to be searched
        // before the lookup below.
        if (GetParam().searchFolder.isNotEmpty())
            format->searchPathsForPlugins (juce::FileSearchPath (GetParam().searchFolder), true, false);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().identifier);
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on a valid description. It also guards the access to the first element.
        ASSERT_EQ (found.size(), 1) << "no plug-in at " << GetParam().identifier;
        // Copied, because the array deletes its descriptions when SetUp returns.
        description = *found[0];
    }

    bool isVst3() const { return juce::String (GetParam().name) == "VST3"; }

    /** The host's view of a default: VST3 carries the processor's skewed ranges, so every float
        default sits at mid travel; LV2 ranges are linear from minimum to maximum. */
    float defaultNormalised (const ExpectedParameter& p) const
    {
        // The dark mode switch already runs from 0 to 1, so its default is the same in both
        // formats. For the rest, take "Pitch speed": VST3 reports 0.5, LV2 reports (2 - 0.1) / (20
        // - 0.1), about 0.095.
        if (p.maximum == 1.0f || isVst3())
            return p.maximum == 1.0f ? p.defaultValue : 0.5f;
        return (p.defaultValue - p.minimum) / (p.maximum - p.minimum);
    }

    // Returns the first parameter with this display name, or null if there is none. The 100 is the
    // length at which getName may cut a name, well above the longest in the table.
    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& instance, const char* name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    // Returns null, with the failure already recorded, when the instance cannot be created;
    // callers assert on that before use. One channel means mono, any other number stereo. Without
    // prepare the instance is left as it is before playback, which is enough for asking about
    // layouts.
    std::unique_ptr<juce::AudioPluginInstance> load (int channels = 2, bool prepare = true)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance == nullptr)
            return nullptr;

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // The layout is set before prepareToPlay, since buses may not change while a processor is
        // prepared.
        EXPECT_TRUE (instance->setBusesLayout (layout));
        if (prepare)
            instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    // The index counts in expectedParameters, not in the instance's own list, so the same call
    // works for both formats.
    static void setNormalised (juce::AudioPluginInstance& instance, int index, float normalised)
    {
        find (instance, expectedParameters[index].name)->setValueNotifyingHost (normalised);
    }

    // The fixed seed gives the same samples on every run. One engine fills the channels in turn,
    // so left and right differ.
    static juce::AudioBuffer<float> noise (int channels, int samples, uint32_t seed = 5)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        std::mt19937 engine (seed);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, value (engine));
        return buffer;
    }

    /** Runs the whole buffer through the instance, block by block. */
    static void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer,
                         const std::function<void (int)>& beforeBlock = {})
    {
        juce::MidiBuffer midi;
        for (int start = 0, block = 0; start < buffer.getNumSamples(); start += blockSize, ++block)
        {
            // Called ahead of the block's audio, so parameter changes made here are already set
            // when that block is processed.
            if (beforeBlock)
                beforeBlock (block);
            // The last block may be short: 48000 samples make 93 blocks of 512 and one of 384.
            const int size = std::min (blockSize, buffer.getNumSamples() - start);
            // Refers to the caller's samples without copying, so the output replaces the input in
            // place. Tests that compare the two keep a copy first.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, size);
            instance.processBlock (view, midi);
        }
    }

    // Compares bit patterns, so even 0.0 and -0.0 count as different. Both buffers need at least
    // length samples, and b at least as many channels as a.
    static bool samplesEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int length)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) length) != 0)
                return false;
        return true;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};
} // namespace

TEST_P (Host, SeesTheNameAndTheParameters)
{
    EXPECT_EQ (description.name, "Vacillo");
    EXPECT_EQ (description.manufacturerName, "Korvane");
    EXPECT_FALSE (description.isInstrument);

    auto instance = load();
    ASSERT_NE (instance, nullptr);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.name);
        auto* parameter = find (*instance, expected.name);
        ASSERT_NE (parameter, nullptr);
        // A fresh instance must sit at its defaults, so the reported default and the current value
        // are held to the same number.
        const float normalised = defaultNormalised (expected);
        EXPECT_NEAR (parameter->getDefaultValue(), normalised, 1e-5f);
        EXPECT_NEAR (parameter->getValue(), normalised, 1e-5f);
    }

    // VST3 keeps the processor's order; an LV2 host lists the parameters by their URIs.
    if (isVst3())
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (instance->getParameters()[i]->getName (100), expectedParameters[i].name) << i;
}

TEST_P (Host, AcceptsOnlyMatchingMonoOrStereo)
{
    auto instance = load (2, false);
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    };

    // These calls only ask and leave the current layout alone, so their order does not matter.
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));

    // An LV2 plug-in has fixed ports (the stereo pair); only VST3 lets a host choose mono.
    if (isVst3())
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
}

TEST_P (Host, StateMovesBetweenInstances)
{
    auto source = load();
    ASSERT_NE (source, nullptr);
    // Normalised positions in table order. None is the default in either format, so a restore that
    // skipped a parameter would show.
    const float values[] = { 0.9f, 0.1f, 0.0f, 0.25f, 1.0f, 0.75f, 1.0f };
    for (int i = 0; i < 7; ++i)
        find (*source, expectedParameters[i].name)->setValueNotifyingHost (values[i]);

    // Plug-ins hear of parameter changes with the next block (LV2 sends them as events).
    auto block = noise (2, blockSize);
    process (*source, block);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // The block already holds the first instance's output; its content is irrelevant here, as only
    // the call to process counts.
    process (*restored, block); // an LV2 host hears of the restored values from the plug-in's next block

    // Within the snapping of each parameter to its interval.
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR (find (*restored, expectedParameters[i].name)->getValue(), values[i], 0.001f)
            << expectedParameters[i].name;

    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    // Saving the restored instance must give the very same bytes, so that state does not drift
    // over repeated saves and loads.
    EXPECT_EQ (restoredState, state);
}

TEST_P (Host, ZeroAmountsPassTheInputThrough)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // Entries 1 and 4 are the two amounts, 0 and 3 the two speeds. At zero amount even the highest
    // speeds must leave every bit of the input unchanged.
    setNormalised (*instance, 1, 0.0f);
    setNormalised (*instance, 4, 0.0f);
    setNormalised (*instance, 0, 1.0f);
    setNormalised (*instance, 3, 1.0f);

    auto buffer = noise (2, (int) sampleRate * 2);
    const auto input = buffer;
    process (*instance, buffer);

    EXPECT_TRUE (samplesEqual (buffer, input, buffer.getNumSamples()));
}

TEST_P (Host, DefaultsPassTheFirstQuarterSecondThrough)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    auto buffer = noise (2, (int) sampleRate);
    const auto input = buffer;
    process (*instance, buffer);

    // A quarter second is 12000 samples, which ends inside the 24th block. The check over the full
    // second then proves that the effect does set in later.
    EXPECT_TRUE (samplesEqual (buffer, input, (int) (sampleRate * 0.25)));
    EXPECT_FALSE (samplesEqual (buffer, input, buffer.getNumSamples()));
}

TEST_P (Host, RandomAutomationKeepsTheOutputBounded)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    std::mt19937 engine (77);
    std::uniform_real_distribution<float> position (0.0f, 1.0f);

    auto buffer = noise (2, (int) sampleRate * 10);
    process (*instance, buffer,
             [&] (int)
             {
                 // The first six entries get a new random position before every block; the dark
                 // mode switch is left out.
                 for (int i = 0; i < 6; ++i)
                     setNormalised (*instance, i, position (engine));
             });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sample = buffer.getSample (c, i);
            // The input noise lies within -1 and 1, and the output must stay there too. The fatal
            // assertion stops at the first bad sample instead of reporting up to 960000 of them.
            ASSERT_TRUE (std::isfinite (sample) && sample >= -1.0f && sample <= 1.0f) << c << ":" << i;
        }
}

TEST_P (Host, EditorOpensAtItsSizeAndCloses)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        // createEditorIfNeeded hands back an editor that is still open, so each round must destroy
        // its own for the next to get a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // Runs the message loop for 100 ms, so that work posted while opening can finish before
        // the size is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        EXPECT_EQ (editor->getWidth(), 496);
        EXPECT_EQ (editor->getHeight(), 224);

        editor.reset();
    }
}

// The format's name becomes the suffix of the test name, so it must be unique and purely
// alphanumeric.
INSTANTIATE_TEST_SUITE_P (Formats, Host, testing::ValuesIn (formats),
                          [] (const testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    AssertionFailureLogger::install();
    createWindowManagerAtoms();
    // Lives until RUN_ALL_TESTS has returned, so JUCE shuts down only after the last fixture is
    // gone.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
