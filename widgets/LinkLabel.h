#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace Korvane
{

/** One line of text that sizes its width to the text and, given an action, runs it on a click. Lighter than
    juce::Label: no editing, no hover effect, no underline, no background. */
class LinkLabel : public juce::Component
{
public:
    LinkLabel();
    ~LinkLabel() override;

    /** Shows the UTF-8 text and makes the label exactly as wide as it, keeping position and height. */
    void setText (const std::string& newText);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Run on every mouse release that began on the label, with any button; empty means not clickable. */
    std::function<void()> onClick;
    juce::Colour textColour;

private:
    std::string text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkLabel)
};

} // namespace Korvane
