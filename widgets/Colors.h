#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Korvane
{

/** The kit's palette. Every widget draws in these colours only, so all products look alike. */
struct Colors
{
    static const juce::Colour white;
    static const juce::Colour black;
    static const juce::Colour lightGrey;
    static const juce::Colour darkGrey;
    static const juce::Colour blue;

    /** Colour of text, lines and the logo: white on the dark theme, black on the light one. */
    static juce::Colour ink (bool isInDarkMode);

    /** Colour the ink is drawn on. */
    static juce::Colour background (bool isInDarkMode);
};

} // namespace Korvane
