/*
 * Checks Korvane::SliderGroup, a title, a rotary knob and a value text bound to one parameter of
 * an AudioProcessorValueTreeState. The text table runs against a small processor with a single
 * parameter, the other tests against VacilloAudioProcessor. The first text is written by the
 * message loop and not by the constructor, so most tests pump messages after building a group, and
 * again after a change from the host's side. Each group is created after the fixture's processor
 * and destroyed before it, so the parameter tree outlives the slider bound to it.
 */
#include "widgets/SliderGroup.h"
#include "ExpectedAssertions.h"
#include "GuiTestHelpers.h"
#include "plugin/PluginProcessor.h"
#include "widgets/Colors.h"

#include <memory>
#include <thread>

namespace
{

/** A processor with one float parameter, "value", from 0 to 100 with no interval, so that the slider
    takes any value exactly. */
class OneParameterProcessor : public juce::AudioProcessor
{
public:
    // The default of 2 is also the value of one table row. Setting the slider to it changes
    // nothing and so sends no notification, which leaves that row to the text of the first
    // refresh.
    OneParameterProcessor()
        : parameterTree (
              *this, nullptr, "PARAMETERS",
              { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "value", 1 }, "Value",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f), 2.0f) })
    {
    }

    const juce::String getName() const override { return "One parameter"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameterTree;
};

//==============================================================================
struct ValueTextCase
{
    // Decimals asked of the group: the most its text shows, kept while the value rounds to less
    // than 10.
    int numDecimals;
    const char* unit;
    double value;
    const char* text;
};

// The framework builds a new fixture for each row, so every row starts from the parameter's
// default and no row depends on the one before.
class SliderGroupValueText : public testing::TestWithParam<ValueTextCase>
{
protected:
    OneParameterProcessor processor;
};

// The expected decimals are numDecimals minus the whole tens in the rounded value, but not below
// zero. With 2 decimals, 9.49 rounds to 9 and keeps both, 9.5 rounds to 10 and loses one, and
// 87.654 rounds to 88, which would cost eight, and shows none.
TEST_P (SliderGroupValueText, EachTenOfTheRoundedValueCostsADecimal)
{
    const auto [numDecimals, unit, value, text] = GetParam();
    Korvane::SliderGroup group ("Speed", unit, processor.parameterTree, "value", numDecimals);
    GuiTest::pumpMessages(); // the first refresh, so a value equal to the start value shows too

    group.slider.setValue (value, juce::sendNotificationSync);

    EXPECT_EQ (group.valueLabel.getText(), text);
}

// Rows sit on both sides of each switch. At 2 decimals, 19.49 rounds to 19, one ten, and keeps one
// decimal, which prints as 19.5; 20.0 has two tens and keeps none. At 3 decimals, 29.75 rounds to
// 30 and loses all three, while 25.25 keeps one and is an exact tie, printed as 25.2.
INSTANTIATE_TEST_SUITE_P (
    Table, SliderGroupValueText,
    testing::Values (ValueTextCase { 2, "Hz", 0.1, "0.10 Hz" }, ValueTextCase { 2, "Hz", 2.0, "2.00 Hz" },
                     ValueTextCase { 2, "Hz", 9.49, "9.49 Hz" }, ValueTextCase { 2, "Hz", 9.5, "9.5 Hz" },
                     ValueTextCase { 2, "Hz", 12.345, "12.3 Hz" }, ValueTextCase { 2, "Hz", 14.99, "15.0 Hz" },
                     ValueTextCase { 2, "Hz", 19.49, "19.5 Hz" }, ValueTextCase { 2, "Hz", 20.0, "20 Hz" },
                     ValueTextCase { 2, "Hz", 87.654, "88 Hz" }, ValueTextCase { 0, "%", 0.0, "0 %" },
                     ValueTextCase { 0, "%", 37.46, "37 %" }, ValueTextCase { 0, "%", 99.99, "100 %" },
                     ValueTextCase { 0, "%", 4.5, "4 %" }, // the C library rounds the tie to even
                     ValueTextCase { 3, "ms", 9.4, "9.400 ms" }, ValueTextCase { 3, "ms", 12.5, "12.50 ms" },
                     ValueTextCase { 3, "ms", 25.25, "25.2 ms" }, ValueTextCase { 3, "ms", 29.75, "30 ms" },
                     ValueTextCase { 2, "", 5.0, "5.00 " }));

//==============================================================================
class SliderGroupTest : public testing::Test
{
protected:
    // The ID must name a parameter of the processor: getParameter returns null for an unknown one,
    // and the result is dereferenced here.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameterTree.getParameter (id); }

    VacilloAudioProcessor processor;
};

TEST_F (SliderGroupTest, ShowsTheValueAfterTheFirstPassOfTheMessageLoop)
{
    auto& speed = parameter ("pitch speed");
    Korvane::SliderGroup group ("Speed", "Hz", processor.parameterTree, "pitch speed", 2);

    // The placeholder is still there because no message has been dispatched since the constructor
    // ran.
    EXPECT_EQ (group.valueLabel.getText(), "value");

    GuiTest::pumpMessages();

    EXPECT_EQ (group.valueLabel.getText(), "2.00 Hz");
    EXPECT_EQ (group.slider.getValue(), 2.0);
    // Exact comparison on purpose: binding a slider must not write a slightly different value
    // back, neither to the parameter nor to the tree's raw copy.
    EXPECT_EQ (speed.convertFrom0to1 (speed.getValue()), 2.0f);
    EXPECT_EQ (processor.parameterTree.getRawParameterValue ("pitch speed")->load(), 2.0f);
}

TEST_F (SliderGroupTest, IsAColumnOfTitleKnobAndValue)
{
    Korvane::SliderGroup group ("Amount", "%", processor.parameterTree, "pitch amount", 0);

    // Title, knob and value stack without gaps, 32 + 64 + 16 = 112 pixels, which leaves the lowest
    // 24 of the 136 free.
    EXPECT_EQ (group.getBounds(), juce::Rectangle<int> (0, 0, 64, 136));
    EXPECT_EQ (group.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 64, 32));
    EXPECT_EQ (group.slider.getBounds(), juce::Rectangle<int> (0, 32, 64, 64));
    EXPECT_EQ (group.valueLabel.getBounds(), juce::Rectangle<int> (0, 96, 64, 16));
    EXPECT_EQ (group.titleLabel.getText(), "Amount");
    EXPECT_EQ (group.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (group.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    // Compared by address: the knob has to draw with the group's own look-and-feel object, not
    // with the default one.
    EXPECT_EQ (&group.slider.getLookAndFeel(), &group.rotarySliderLookAndFeel);
    EXPECT_EQ (group.titleLabel.getFont().getHeight(), 16.0f);
    EXPECT_EQ (group.valueLabel.getFont().getHeight(), 12.0f);
    EXPECT_EQ (group.titleLabel.findColour (juce::Label::textColourId), Korvane::Colors::black);
    EXPECT_EQ (group.valueLabel.findColour (juce::Label::textColourId), Korvane::Colors::black);
    EXPECT_FALSE (group.rotarySliderLookAndFeel.isInDarkMode);
    // JUCE paints children in index order, so the value text lies in front of the title and the
    // knob.
    EXPECT_EQ (group.getIndexOfChildComponent (&group.valueLabel), 2); // last child
}

TEST_F (SliderGroupTest, KnobTurnsTheParameter)
{
    auto& amount = parameter ("pitch amount");
    Korvane::SliderGroup group ("Amount", "%", processor.parameterTree, "pitch amount", 0);
    GuiTest::pumpMessages();

    // With a synchronous notification both the parameter and the text are up to date when setValue
    // returns, so no pump follows.
    group.slider.setValue (63.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (amount.convertFrom0to1 (amount.getValue()), 63.0f);
    EXPECT_EQ (group.valueLabel.getText(), "63 %");
}

// Adds a flag to the fixture: true when the host's change comes from a background thread, false
// when it comes from the message thread.
class SliderGroupHostChange : public SliderGroupTest, public testing::WithParamInterface<bool>
{
};

TEST_P (SliderGroupHostChange, HostChangeUpdatesTheValueText)
{
    const auto fromBackgroundThread = GetParam();
    auto& speed = parameter ("dynamics speed");
    Korvane::SliderGroup group ("Speed", "Hz", processor.parameterTree, "dynamics speed", 2);
    GuiTest::pumpMessages();

    // The host's side speaks in normalised positions, so 12.5 Hz is converted through the
    // parameter's range first.
    const auto hostSets = [&] { speed.setValueNotifyingHost (speed.convertTo0to1 (12.5f)); };

    // Off the message thread the attachment only posts an update for the slider. Joining first
    // means the change is complete before the pump, which then has just the delivery left to do.
    if (fromBackgroundThread)
        std::thread (hostSets).join();
    else
        hostSets();

    GuiTest::pumpMessages();

    EXPECT_FLOAT_EQ ((float) group.slider.getValue(), 12.5f);
    EXPECT_EQ (group.valueLabel.getText(), "12.5 Hz");
}

INSTANTIATE_TEST_SUITE_P (Threads, SliderGroupHostChange, testing::Values (false, true));

TEST_F (SliderGroupTest, UnknownParameterLeavesAnUnboundKnob)
{
    // The framework's attachment asserts on an ID that names nothing, and then binds nothing.
    const ExpectedAssertions unknownID ("juce_AudioProcessorValueTreeState.cpp");
    // Created after the expectation, so that the assertion raised in this constructor falls within
    // its lifetime.
    Korvane::SliderGroup group ("Speed", "Hz", processor.parameterTree, "no such parameter", 2);
    GuiTest::pumpMessages();

    // 0 to 10 is the range juce::Slider starts with; no attachment has replaced it. The text is
    // still formatted from the slider's value of 0.
    EXPECT_EQ (group.slider.getMinimum(), 0.0);
    EXPECT_EQ (group.slider.getMaximum(), 10.0);
    EXPECT_EQ (group.valueLabel.getText(), "0.00 Hz");
}

TEST_F (SliderGroupTest, DestroyedWithARefreshPendingLeavesNothingBehind)
{
    // Each group is destroyed before any message is dispatched, while its first refresh is still
    // outstanding.
    for (int i = 0; i < 10; ++i)
        std::make_unique<Korvane::SliderGroup> ("Speed", "Hz", processor.parameterTree, "pitch speed", 2).reset();

    // A refresh that outlived its group would run here and touch a destroyed object.
    GuiTest::pumpMessages();

    auto& speed = parameter ("pitch speed");
    EXPECT_EQ (speed.convertFrom0to1 (speed.getValue()), 2.0f);
}

} // namespace
