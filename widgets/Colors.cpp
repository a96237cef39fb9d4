#include "Colors.h"

namespace Korvane
{

// An off-white and a dark grey rather than pure white and black: softer on the eyes.
const juce::Colour Colors::white { 0xFFFCFCFC };
const juce::Colour Colors::black { 0xFF323232 };
const juce::Colour Colors::lightGrey { 0xFFD0D0D0 };
const juce::Colour Colors::darkGrey { 0xFF5F5F5F };
const juce::Colour Colors::blue { 0xFF2080C0 };

juce::Colour Colors::ink (bool isInDarkMode) { return isInDarkMode ? white : black; }

juce::Colour Colors::background (bool isInDarkMode) { return isInDarkMode ? black : white; }

} // namespace Korvane
