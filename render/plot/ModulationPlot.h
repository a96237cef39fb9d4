#pragma once

#include "ModulationEnvelope.h"

#include <juce_graphics/juce_graphics.h>

/** A picture of what the modulation did over a render: each channel's delay in milliseconds (top) and
    gain in decibels (bottom) against time, with labelled axes and a legend. */
class ModulationPlot
{
public:
    static constexpr int width = 1200;
    static constexpr int height = 720;

    /** The width of the data area in pixels: an envelope with this many columns fills it one to one. */
    static constexpr int getDataWidth() noexcept { return width - leftMargin - rightMargin; }

    explicit ModulationPlot (const ModulationEnvelope& envelope);

    juce::Image draw() const;

    /** The image as a PNG file's bytes; empty if encoding failed. */
    static juce::MemoryBlock encodePng (const juce::Image& image);

private:
    static constexpr int leftMargin = 80;
    static constexpr int rightMargin = 30;
    static constexpr int topMargin = 80;
    static constexpr int panelGap = 70;
    static constexpr int bottomMargin = 60;

    /** One channel's range per column, in the unit shown. */
    using Series = std::vector<ModulationEnvelope::Range>;

    /** A value axis: from lowest to highest, a labelled tick every step. */
    struct Axis
    {
        float lowest, highest, step;
    };

    static Axis makeValueAxis (float lowest, float highest);
    static Axis makeTimeAxis (double seconds);
    static ModulationEnvelope::Range getOverallRange (const std::vector<Series>& channels);

    void drawTitleAndLegend (juce::Graphics& g) const;
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                    const std::vector<Series>& channels, const Axis& axis) const;
    void drawValueTicks (juce::Graphics& g, juce::Rectangle<int> area, const Axis& axis) const;
    void drawTimeTicks (juce::Graphics& g, juce::Rectangle<int> area) const;
    void drawSeries (juce::Graphics& g, juce::Rectangle<int> area, const Series& series, const Axis& axis,
                     juce::Colour colour) const;

    std::vector<Series> getDelaysInMilliseconds() const;
    std::vector<Series> getGainsInDecibels() const;

    static juce::Colour getChannelColour (int channel);

    const ModulationEnvelope& envelope;
};
