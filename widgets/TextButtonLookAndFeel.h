#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane
{

/** Draws a text button as a flat rounded box with a thin outline; it darkens only while pressed, not on
    hover. Toggle buttons are not drawn at all. */
class TextButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~TextButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    bool isInDarkMode = false;
};

} // namespace Korvane
