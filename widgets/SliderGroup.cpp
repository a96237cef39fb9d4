#include "SliderGroup.h"

#include "Colors.h"
#include "Fonts.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace Korvane
{

SliderGroup::SliderGroup (std::string title, std::string unitSuffix, juce::AudioProcessorValueTreeState& valueTreeState,
                          std::string parameterID, int numDecimals)
    : attachment (valueTreeState, juce::String (parameterID), slider)
{
    unit = std::move (unitSuffix);
    setSize (64, 136);

    titleLabel.setBounds (0, 0, 64, 32);
    titleLabel.setText (juce::String (title), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, Colors::black);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (*Fonts::GetInstance()->mediumFont);
    addAndMakeVisible (titleLabel);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setBounds (0, 32, 64, 64);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (&rotarySliderLookAndFeel);
    addAndMakeVisible (slider);

    valueLabel.setBounds (0, 96, 64, 16);
    valueLabel.setText ("value", juce::dontSendNotification);
    valueLabel.setColour (juce::Label::textColourId, Colors::black);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (*Fonts::GetInstance()->smallFont);

    slider.onValueChange = [this, numDecimals] { showValue (numDecimals); };

    // The attachment set the value before the handler existed. Wiggle the value and put it back: the
    // asynchronous notifications coalesce into one, delivered once the value is back, which writes the
    // first value text and hands the parameter the value it already has.
    const auto value = (float) slider.getValue();
    slider.setValue (slider.getMaximum());
    slider.setValue (slider.getMinimum());
    slider.setValue (value);

    addAndMakeVisible (valueLabel);
}

SliderGroup::~SliderGroup() = default;

void SliderGroup::showValue (int numDecimals)
{
    const auto value = (float) slider.getValue();
    const auto rounded = std::round (value);
    const auto tens = (int) (rounded / 10.0f);
    const auto decimals = juce::jmax (0, numDecimals - tens);

    std::stringstream number;
    number.imbue (std::locale::classic());
    number << std::fixed << std::setprecision (decimals) << value;

    valueLabel.setText (juce::String (number.str() + " " + unit), juce::dontSendNotification);
}

} // namespace Korvane
