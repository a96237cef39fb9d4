#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Korvane
{

/** The kit's one typeface, Inter Medium, compiled into the binary so that text looks the same on every
    machine, ready-made at the three sizes the widgets use. One holder serves every plug-in instance in
    the process; it is created on first use and never deleted. Message thread only. */
class Fonts
{
public:
    static Fonts* GetInstance();

    static Fonts* instance;

    juce::Font* smallFont = nullptr;  // height 12
    juce::Font* mediumFont = nullptr; // height 16
    juce::Font* largeFont = nullptr;  // height 20

    /** The width of a text set in a font, in fractional pixels. */
    static float getStringWidth (const juce::Font& font, const juce::String& text);
};

} // namespace Korvane
