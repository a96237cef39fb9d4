#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Korvane
{

/** Korvane's logo: a square outline holding five small squares on a wave. The owner starts the wave with
    startTimer (100) and asks it to stop with stopRequested; it always stops on a complete cycle, at rest.
    A click opens Korvane's home page. Draws in a square of any size. */
class Logo : public juce::Component, public juce::Timer
{
public:
    Logo();
    ~Logo() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback() override;

    bool isInDarkMode = false;
    bool stopRequested = false;

    /** Animation frame; a multiple of 4 is the rest pose. */
    int frameCount = 0;

private:
    /** Vertical offsets, in cells, that the five squares take in turn. */
    std::vector<int> waveOffsets { 0, -1, 0, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};

} // namespace Korvane
