#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane
{

/** Draws a label as a section title: centred text in the medium font over a rule along its bottom edge. */
class TitleLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~TitleLabelLookAndFeel() override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    bool isInDarkMode = false;
};

} // namespace Korvane
