/*
 * Checks what a host learns from a VacilloAudioProcessor by asking it, without comparing audio:
 * its parameters and their ranges, the numbers automation is stored under, change reports,
 * identity, programs and bus layouts. Each test builds its own processor, so a value changed in
 * one cannot reach the next. Expected values stand in tables, and a row's index or string ID picks
 * the parameter it is held against. ASSERT ends a test where the next lines index or dereference
 * what was checked, while EXPECT lets it go on to further mismatches.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// What one float parameter must report. A row's place in floatRows is also the parameter's place
// in the host's list, so reordering the rows changes what is tested.
struct FloatParameterRow
{
    const char* id;
    const char* name;
    // All in the parameter's own units, not the 0 to 1 a host uses. The default is also the centre
    // of the travel, which the 0.5 checks below rely on.
    float minimum, maximum, interval, skew, defaultValue;
};

// Skews are log(0.5) / log((centre - minimum) / (maximum - minimum)) for centres 2, 20 and 40.
const FloatParameterRow floatRows[] = {
    { "pitch speed", "Pitch speed", 0.1f, 20.0f, 0.001f, 0.2950987f, 2.0f },
    { "pitch amount", "Pitch amount", 0.0f, 100.0f, 0.01f, 0.43067655f, 20.0f },
    { "pitch stereo", "Pitch stereo", 0.0f, 100.0f, 0.01f, 1.0f, 50.0f },
    { "dynamics speed", "Dynamics speed", 0.1f, 20.0f, 0.001f, 0.2950987f, 2.0f },
    { "dynamics amount", "Dynamics amount", 0.0f, 100.0f, 0.01f, 0.7564708f, 40.0f },
    { "dynamics stereo", "Dynamics stereo", 0.0f, 100.0f, 0.01f, 1.0f, 50.0f },
};

/** The parameter changes a processor reports to the format client that wraps it. */
struct ChangeCounter : juce::AudioProcessorListener
{
    // Counts a report whatever its index or value, so setting a parameter to the value it already
    // has counts too if it is announced.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    // Pure virtual in the listener interface, so it needs a body; changes that concern no single
    // parameter stay out of the count.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int count = 0;
};
} // namespace

// Walks the parameters by index, because hosts may address them by position: six floats in table
// order, then the dark mode switch. The size check comes first so that index 6 exists.
TEST (Parameters, HostSeesSevenParametersInOrder)
{
    VacilloAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 7);

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = floatRows[i];
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 6);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());

        const auto& range = parameter->range;
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        EXPECT_EQ (range.interval, row.interval);
        // The table's skews are rounded decimals, so a few units in the last place are allowed
        // here; the next test compares the exact bits.
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_EQ (parameter->get(), row.defaultValue);
        // The normalised value is read through the base class pointer, since AudioParameterFloat
        // keeps getValue private. For pitch speed, (2 - 0.1) / 19.9 = 0.0955, and 0.0955 to the
        // power 0.2951 is 0.5.
        EXPECT_NEAR (parameters[i]->getValue(), 0.5f, 1e-6f);
        EXPECT_NEAR (parameters[i]->getDefaultValue(), 0.5f, 1e-6f);
    }

    auto* darkMode = dynamic_cast<juce::AudioParameterBool*> (parameters[6]);
    ASSERT_NE (darkMode, nullptr);
    EXPECT_EQ (darkMode->getParameterID(), "ui dark mode");
    EXPECT_EQ (darkMode->getName (100), "UI Dark Mode");
    EXPECT_EQ (darkMode->getVersionHint(), 6);
    EXPECT_EQ (parameters[6]->getValue(), 0.0f);
    EXPECT_EQ (parameters[6]->getDefaultValue(), 0.0f);
}

TEST (Parameters, SkewedControlsHaveTheirCentreAtMidTravel)
{
    struct Case
    {
        const char* id;
        float centre, skew;
    };

    // log(0.5) / log((centre - minimum) / (maximum - minimum)) with every step in single precision, as
    // the framework's setSkewForCentre computes it; for the speeds that is one bit away from the same
    // formula in double precision.
    VacilloAudioProcessor processor;

    // Hexadecimal literals state the skews to the last bit, with no decimal rounding. The two
    // stereo controls are absent because their skew is 1, which makes them linear.
    for (const auto& c :
         { Case { "pitch speed", 2.0f, 0x1.2e2e5ap-2f }, Case { "dynamics speed", 2.0f, 0x1.2e2e5ap-2f },
           Case { "pitch amount", 20.0f, 0x1.b90346p-2f }, Case { "dynamics amount", 40.0f, 0x1.835024p-1f } })
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameterTree.getParameter (c.id));
        EXPECT_EQ (parameter->range.skew, c.skew) << c.id;
        // The tolerance scales with the centre, 2e-6 for 2 and 4e-5 for 40, because float spacing
        // grows with the value.
        EXPECT_NEAR (parameter->convertFrom0to1 (0.5f), c.centre, c.centre * 1e-6f) << c.id;
        EXPECT_NEAR (parameter->convertTo0to1 (c.centre), 0.5f, 1e-6f) << c.id;
    }
}

// Steps are counted from the minimum: 3.0006 lies (3.0006 - 0.1) / 0.001 = 2900.6 steps up, which
// rounds to 2901 and gives 3.001. In the same way 2.00049 is 1900.49 steps up and falls back to 2.
TEST (Parameters, ValuesSnapToTheirInterval)
{
    VacilloAudioProcessor processor;

    struct Case
    {
        const char* id;
        float requested, snapped;
    };

    for (const auto& c : { Case { "pitch speed", 2.00049f, 2.0f }, Case { "pitch speed", 3.0006f, 3.001f },
                           Case { "pitch amount", 33.333f, 33.33f }, Case { "dynamics stereo", 12.345f, 12.35f } })
    {
        auto* parameter = processor.parameterTree.getParameter (c.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.requested));
        // The tolerance is smaller than the distance from each request to its snapped value (the
        // closest pair is 4e-4 apart), so a value left unsnapped fails.
        EXPECT_NEAR (dynamic_cast<juce::AudioParameterFloat*> (parameter)->get(), c.snapped, 1e-4f) << c.id;
    }
}

TEST (Parameters, AudioUnitIdsComeFromTheStringIds)
{
    // The AudioUnit client hashes each parameter's string ID (h = 31 h + c) and clears the top bit;
    // hosts store automation against these numbers, so they must never change.
    const uint32_t auIds[] = { 1810917223u, 1933561144u, 307565784u, 797531451u, 583373284u, 1104861572u, 759987585u };

    VacilloAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        // The cast to a reference throws if a parameter has no string ID. The hash begins, for the
        // p (112) and i (105) of "pitch speed", with 112 * 31 + 105 = 3577, and wraps at 32 bits.
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameters[i]).paramID;
        EXPECT_EQ ((uint32_t) id.hashCode() & 0x7fffffffu, auIds[i]) << id;
    }
}

// Preparing, or loading the values a processor already has, reports nothing to any host: a host would record
// such a report as the user's edit. (An LV2 host keeps the values in its own control ports.)
TEST (Parameters, NoHostHearsOfValuesThatDidNotChange)
{
    using Processor = juce::AudioProcessor;

    for (const auto wrapperType :
         { Processor::wrapperType_Undefined, Processor::wrapperType_VST3, Processor::wrapperType_AudioUnit,
           Processor::wrapperType_Standalone, Processor::wrapperType_LV2 })
    {
        SCOPED_TRACE (Processor::getWrapperTypeDescription (wrapperType));
        // The processor's constructor picks this type up, so it must be set before construction.
        // It is put back straight afterwards so that processors built later do not inherit it.
        Processor::setTypeOfNextNewPlugin (wrapperType);
        VacilloAudioProcessor processor;
        Processor::setTypeOfNextNewPlugin (Processor::wrapperType_Undefined);

        // Saved before anything is changed, so loading it further down asks for exactly the values
        // already in place.
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        ChangeCounter counter;
        // Attached after construction, so only reports from the prepare and the load are counted.
        processor.addListener (&counter);
        processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (counter.count, 0);

        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (counter.count, 0);
        // The counter is destroyed before the processor, being declared after it, so it must be
        // detached while both exist.
        processor.removeListener (&counter);
    }
}

TEST (Identity, AnswersTheHostsQuestions)
{
    VacilloAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Vacillo");
    EXPECT_EQ (juce::String (JucePlugin_Manufacturer), "Korvane");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Indices 1 and 7 lie beyond the single program and must still give an empty name.
    for (int index : { 0, 1, 7 })
        EXPECT_EQ (processor.getProgramName (index), "");
}

TEST (Identity, ChoosingAProgramChangesNothing)
{
    VacilloAudioProcessor processor;
    auto* amount = processor.parameterTree.getParameter ("pitch amount");
    // Moved away from the default of 0.5, so that a program change which reset the parameters
    // would show.
    amount->setValueNotifyingHost (0.9f);
    const float before = amount->getValue();

    // Includes indices outside the one program, on both sides; these too must leave the parameter
    // and the name alone.
    for (int index : { 0, 1, -1, 99 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "renamed");
    }

    EXPECT_EQ (amount->getValue(), before);
    EXPECT_EQ (processor.getProgramName (0), "");
}

TEST (Buses, DeclaresOneStereoInputAndOutput)
{
    VacilloAudioProcessor processor;

    // Without these two checks a missing bus would make getBus return null in the lines below.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

// Acceptance goes by the exact channel set and not by the number of channels. The layouts are only
// asked about and not applied, so one processor serves for all of them.
TEST (Buses, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        // One entry per bus: an empty array means no bus at all, while a disabled set is a bus
        // without channels.
        juce::Array<Set> inputs, outputs;
        bool accepted;
    };

    // One channel, yet not the mono set, which in JUCE consists of the centre channel.
    const Set leftOnly = []
    {
        Set set;
        set.addChannel (Set::left);
        return set;
    }();

    const Case cases[] = {
        { "mono to mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "LCR", { Set::createLCR() }, { Set::createLCR() }, false },
        { "two discrete channels", { Set::discreteChannels (2) }, { Set::discreteChannels (2) }, false },
        { "left channel only", { leftOnly }, { leftOnly }, false },
        { "stereo out, no input bus", {}, { Set::stereo() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
        { "disabled output", { Set::disabled() }, { Set::disabled() }, false },
    };

    VacilloAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}
