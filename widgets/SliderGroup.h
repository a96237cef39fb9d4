#pragma once

#include "RotarySliderLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace Korvane
{

/** A 64 x 136 column of a title, a rotary knob bound to one float parameter, and the knob's value with
    its unit. The owner places it by its top-left corner and themes it through the public members. */
class SliderGroup : public juce::Component
{
public:
    /** numDecimals is the number of decimals shown while the value rounds to less than 10; each further
        ten costs one decimal, so the text keeps about the same width. */
    SliderGroup (std::string title, std::string unitSuffix, juce::AudioProcessorValueTreeState& valueTreeState,
                 std::string parameterID, int numDecimals);
    ~SliderGroup() override;

    // Declared before the slider that uses it, and the attachment after the slider it binds, so that
    // destruction releases the users first.
    RotarySliderLookAndFeel rotarySliderLookAndFeel;
    juce::Slider slider;
    juce::Label titleLabel;
    juce::Label valueLabel;
    std::string unit;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

private:
    void showValue (int numDecimals);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderGroup)
};

} // namespace Korvane
