/*
 * Paints a text button's box and caption in separate callbacks that both read isInDarkMode, so a
 * changed flag shows only after a repaint.
 */
#include "TextButtonLookAndFeel.h"

#include "Colors.h"
#include "Fonts.h"

namespace Korvane
{

TextButtonLookAndFeel::~TextButtonLookAndFeel() = default;

void TextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                  bool shouldDrawButtonAsDown)
{
    // The outline is centred on this edge and spills half a pixel outwards; the inset keeps it
    // from being clipped.
    const auto area = button.getLocalBounds().toFloat().reduced (2.0f);
    const auto pressedFill = isInDarkMode ? Colors::darkGrey : Colors::lightGrey;

    g.setColour (shouldDrawButtonAsDown ? pressedFill : Colors::background (isInDarkMode));
    g.fillRoundedRectangle (area, 4.0f);

    g.setColour (Colors::ink (isInDarkMode));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void TextButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (Colors::ink (isInDarkMode));
    g.setFont (*Fonts::GetInstance()->smallFont);
    // The final true ends a caption that is too wide with an ellipsis.
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

// Overridden to suppress the inherited tick box and text.
void TextButtonLookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) {}

} // namespace Korvane
