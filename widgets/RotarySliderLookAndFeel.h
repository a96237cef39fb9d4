#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane
{

/** Draws a rotary slider as a flat ring with a pointer, in the theme's ink and nothing else. */
class RotarySliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~RotarySliderLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    bool isInDarkMode = false;
};

} // namespace Korvane
