#include "TitleLabel.h"

#include "Colors.h"
#include "Fonts.h"

namespace Korvane
{

TitleLabelLookAndFeel::~TitleLabelLookAndFeel() = default;

void TitleLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto width = (float) label.getWidth();
    const auto height = (float) label.getHeight();

    g.setColour (Colors::ink (isInDarkMode));
    g.setFont (*Fonts::GetInstance()->mediumFont);
    g.drawText (label.getText(), label.getLocalBounds(), juce::Justification::centred, true);

    // The rule straddles the bottom edge; only its upper half shows.
    g.drawLine (0.0f, height, width, height);
}

} // namespace Korvane
