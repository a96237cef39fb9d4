/*
 * Draws a square frame with five blocks inside that move as a wave while the timer runs, and opens
 * the home page on a mouse press. Each timer tick advances frameCount, from which paint picks the
 * blocks' offsets.
 */
#include "Logo.h"

#include "Colors.h"

namespace Korvane
{

Logo::Logo() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

Logo::~Logo() = default;

void Logo::paint (juce::Graphics& g)
{
    const auto size = (float) getWidth();
    // Five cells and two half-cell borders fill the width exactly: at 48 pixels a cell is 8, a
    // stroke 4, and the blocks span 4 to 44.
    const auto cell = size / 6.0f;
    const auto stroke = cell / 2.0f;
    const auto restY = size / 2.0f - stroke;

    g.setColour (Colors::ink (isInDarkMode));

    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, size, stroke));
    g.fillRect (juce::Rectangle<float> (size - stroke, 0.0f, stroke, size));
    g.fillRect (juce::Rectangle<float> (0.0f, size - stroke, size, stroke));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, stroke, size));

    const auto numOffsets = (int) waveOffsets.size();

    for (int k = 0; k < 5; ++k)
    {
        const auto offset = (float) waveOffsets[(size_t) ((frameCount + k) % numOffsets)];
        g.fillRect (juce::Rectangle<float> (stroke + (float) k * cell, restY + offset * cell, cell, cell));
    }
}

void Logo::mouseDown (const juce::MouseEvent&) { juce::URL (VACILLO_HOME_PAGE).launchInDefaultBrowser(); }

void Logo::timerCallback()
{
    // A requested stop waits for a multiple of four: asked at 5, the count still runs to 8, and
    // the next tick stops and resets it.
    if (frameCount % 4 != 0 || ! stopRequested)
    {
        ++frameCount;
    }
    else
    {
        stopTimer();
        frameCount = 0;
    }

    repaint();
}

} // namespace Korvane
