/*
 * Paints the knob from the bounds, proportion and end angles JUCE passes in, reading isInDarkMode
 * at each paint, so a theme change shows only after a repaint.
 */
#include "RotarySliderLookAndFeel.h"

#include "Colors.h"

namespace Korvane
{

RotarySliderLookAndFeel::~RotarySliderLookAndFeel() = default;

void RotarySliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPosProportional, float rotaryStartAngle,
                                                float rotaryEndAngle, juce::Slider&)
{
    // Keep the 4-pixel stroke inside the smaller side of the area.
    const auto radius = (float) juce::jmin (width / 2, height / 2) - 4.0f;
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;

    g.setColour (Colors::ink (isInDarkMode));
    g.drawEllipse (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f, 4.0f);

    // Linear between the end angles: proportion 0.5 between 1 and 5 radians gives 3, clockwise
    // from twelve o'clock.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path pointer;
    // Built upright with its base at the origin, so the rotation pivots there before the move to
    // the centre.
    pointer.addRectangle (-2.0f, -radius, 4.0f, radius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    g.fillPath (pointer);
}

} // namespace Korvane
