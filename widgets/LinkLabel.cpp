#include "LinkLabel.h"

#include "Fonts.h"

#include <cmath>

namespace Korvane
{

LinkLabel::LinkLabel() : textColour (juce::Colours::black), font (*Fonts::GetInstance()->smallFont)
{
    setSize (32, 32);
    setText ("Label");
}

LinkLabel::~LinkLabel() = default;

void LinkLabel::setText (const std::string& newText)
{
    text = newText;
    const auto width = Fonts::getStringWidth (font, juce::String::fromUTF8 (text.c_str()));
    setSize ((int) std::ceil (width), getHeight());
}

void LinkLabel::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (font);
    g.drawFittedText (juce::String::fromUTF8 (text.c_str()), getLocalBounds(), juce::Justification::centred, 1);
}

void LinkLabel::mouseUp (const juce::MouseEvent&)
{
    // The framework sends the release to the component that got the press, so releasing after dragging
    // off the label still counts as a click.
    if (onClick)
        onClick();
}

} // namespace Korvane
