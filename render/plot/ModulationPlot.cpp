/*
 * Draws a gathered ModulationEnvelope as an image of two stacked panels over the same time span,
 * delay in milliseconds above gain in decibels, and can encode an image as PNG. For each panel,
 * draw() converts the envelope's ranges, finds their overall extent, rounds that to a value axis
 * and hands both to drawPanel(). The envelope is only read, so it should hold the whole render
 * before draw() is called.
 */
#include "ModulationPlot.h"

#include "widgets/Colors.h"
#include "widgets/Fonts.h"

#include <cmath>

namespace
{
// Gains below this are drawn at it: a full dip would otherwise reach minus infinity.
constexpr float lowestGainDecibels = -60.0f;
// The least height of each value axis. It keeps tiny wobbles from being magnified to the full
// panel, and keeps the span above zero, which getNiceStep() needs for its logarithm.
constexpr float smallestDelaySpanMs = 1.0f;
constexpr float smallestGainSpanDecibels = 1.0f;
constexpr int targetTicks = 6;
constexpr float lineThickness = 2.0f;

/** 1, 2 or 5 times a power of ten, whichever gives close to the wanted number of ticks over the span. */
float getNiceStep (double span)
{
    // A span of 20 gives a rough step of 3.33 and a power of 1, so 1 and 2 are too small and 5 is
    // returned.
    const double rough = span / targetTicks;
    const double power = std::pow (10.0, std::floor (std::log10 (rough)));

    for (double multiple : { 1.0, 2.0, 5.0 })
        if (rough <= multiple * power)
            return (float) (multiple * power);

    return (float) (10.0 * power);
}

juce::String formatTick (float value, float step)
{
    // A step of 0.5 has a logarithm of about -0.3, floored to -1, so one decimal. The small addend
    // keeps a step such as 0.1, whose logarithm may land just under -1, from gaining a needless
    // second one.
    const int decimals = juce::jmax (0, (int) -std::floor (std::log10 (step) + 1.0e-6));
    return juce::String (std::abs (value) < step * 1.0e-3f ? 0.0f : value, decimals);
}

template <typename Getter, typename Convert>
std::vector<std::vector<ModulationEnvelope::Range>> collect (const ModulationEnvelope& envelope, Getter get,
                                                             Convert convert)
{
    std::vector<std::vector<ModulationEnvelope::Range>> channels ((size_t) envelope.getNumChannels());

    for (int c = 0; c < envelope.getNumChannels(); ++c)
        for (int column = 0; column < envelope.getNumColumns(); ++column)
        {
            // Each end is converted on its own, so the conversion must be increasing, or lowest
            // and highest would trade places.
            const auto& raw = (envelope.*get) (c, column);
            channels[(size_t) c].push_back ({ convert (raw.lowest), convert (raw.highest) });
        }

    return channels;
}
} // namespace

ModulationPlot::ModulationPlot (const ModulationEnvelope& envelopeToDraw) : envelope (envelopeToDraw) {}

juce::Image ModulationPlot::draw() const
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (Korvane::Colors::white);

    drawTitleAndLegend (g);

    const auto panelHeight = (height - topMargin - panelGap - bottomMargin) / 2;
    const juce::Rectangle<int> delayArea (leftMargin, topMargin, getDataWidth(), panelHeight);
    const auto gainArea = delayArea.withY (delayArea.getBottom() + panelGap);

    const auto delays = getDelaysInMilliseconds();
    const auto delayRange = getOverallRange (delays);
    // Delays start at 0 ms and gains never rise above 0 dB; a still modulation gets a short axis.
    drawPanel (g, delayArea, "Delay (ms)", delays,
               makeValueAxis (0.0f, juce::jmax (delayRange.highest, smallestDelaySpanMs)));

    const auto gains = getGainsInDecibels();
    const auto gainRange = getOverallRange (gains);
    drawPanel (g, gainArea, "Gain (dB)", gains,
               makeValueAxis (juce::jmin (gainRange.lowest, -smallestGainSpanDecibels), 0.0f));

    g.setColour (Korvane::Colors::black);
    g.setFont (*Korvane::Fonts::GetInstance()->mediumFont);
    g.drawText ("Time (s)", gainArea.withY (gainArea.getBottom() + 28).withHeight (24), juce::Justification::centred);

    return image;
}

juce::MemoryBlock ModulationPlot::encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return {};

    return stream.getMemoryBlock();
}

ModulationPlot::Axis ModulationPlot::makeValueAxis (float lowest, float highest)
{
    // Both ends move outwards to whole steps, so that ticks land on the panel's edges: 0 to 7.3
    // gets a step of 2 and becomes 0 to 8, and -13.2 to 0 gets a step of 5 and becomes -15 to 0.
    const float step = getNiceStep (highest - lowest);
    return { std::floor (lowest / step) * step, std::ceil (highest / step) * step, step };
}

ModulationPlot::Axis ModulationPlot::makeTimeAxis (double seconds)
{
    // The end is not rounded, so the traces fill the panel's width. The lower bound applies to the
    // step alone, keeping it positive for a render of no length.
    return { 0.0f, (float) seconds, getNiceStep (juce::jmax (seconds, 1.0e-3)) };
}

ModulationEnvelope::Range ModulationPlot::getOverallRange (const std::vector<Series>& channels)
{
    // Starts empty, so the first range replaces both ends. With no columns it stays empty, and the
    // smallest spans in draw() decide the axes.
    ModulationEnvelope::Range overall;

    for (const auto& series : channels)
        for (const auto& range : series)
        {
            overall.lowest = juce::jmin (overall.lowest, range.lowest);
            overall.highest = juce::jmax (overall.highest, range.highest);
        }

    return overall;
}

void ModulationPlot::drawTitleAndLegend (juce::Graphics& g) const
{
    const auto& fonts = *Korvane::Fonts::GetInstance();
    g.setColour (Korvane::Colors::black);
    g.setFont (fonts.largeFont->withHeight (22.0f));
    g.drawText ("Vacillo modulation", leftMargin, 14, getDataWidth(), 28, juce::Justification::centredLeft);

    const juce::StringArray names =
        envelope.getNumChannels() == 1 ? juce::StringArray { "Mono" } : juce::StringArray { "Left", "Right" };
    g.setFont (*fonts.mediumFont);
    auto legend = juce::Rectangle<int> (leftMargin, 14, getDataWidth(), 28);

    // Entries are cut from the right end, so going backwards leaves Left before Right.
    for (int c = names.size(); --c >= 0;)
    {
        auto entry = legend.removeFromRight (90);
        g.setColour (getChannelColour (c));
        g.fillRect (entry.removeFromLeft (24).withSizeKeepingCentre (24, 4));
        g.setColour (Korvane::Colors::black);
        g.drawText (names[c], entry.withTrimmedLeft (8), juce::Justification::centredLeft);
    }
}

void ModulationPlot::drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                const std::vector<Series>& channels, const Axis& axis) const
{
    g.setColour (Korvane::Colors::black);
    g.setFont (*Korvane::Fonts::GetInstance()->mediumFont);
    g.drawText (title, area.getX(), area.getY() - 26, area.getWidth(), 22, juce::Justification::bottomLeft);

    drawValueTicks (g, area, axis);
    drawTimeTicks (g, area);

    for (size_t c = 0; c < channels.size(); ++c)
        drawSeries (g, area, channels[c], axis, getChannelColour ((int) c));

    g.setColour (Korvane::Colors::black);
    g.drawRect (area);
}

void ModulationPlot::drawValueTicks (juce::Graphics& g, juce::Rectangle<int> area, const Axis& axis) const
{
    g.setFont (*Korvane::Fonts::GetInstance()->smallFont);
    // The axis ends are whole steps apart, so rounding only removes float error; truncating a
    // quotient of 3.9999 would lose the top tick.
    const auto numSteps = juce::roundToInt ((axis.highest - axis.lowest) / axis.step);

    for (int i = 0; i <= numSteps; ++i)
    {
        const float value = axis.lowest + (float) i * axis.step;
        const auto y = juce::jmap (value, axis.lowest, axis.highest, (float) area.getBottom(), (float) area.getY());

        g.setColour (Korvane::Colors::lightGrey);
        g.drawHorizontalLine (juce::roundToInt (y), (float) area.getX(), (float) area.getRight());
        g.setColour (Korvane::Colors::black);
        g.drawText (formatTick (value, axis.step), 0, juce::roundToInt (y) - 8, area.getX() - 8, 16,
                    juce::Justification::centredRight);
    }
}

void ModulationPlot::drawTimeTicks (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const double seconds = (double) envelope.getTotalSamples() / envelope.getSampleRate();
    const auto axis = makeTimeAxis (seconds);
    g.setFont (*Korvane::Fonts::GetInstance()->smallFont);

    // Stops at the last whole step within the render: 3.2 seconds has a step of 1 and ticks at 0,
    // 1, 2 and 3.
    for (int i = 0; (float) i * axis.step <= axis.highest; ++i)
    {
        const float time = (float) i * axis.step;
        const auto x = juce::roundToInt (
            juce::jmap (time, 0.0f, juce::jmax (axis.highest, 1.0e-9f), (float) area.getX(), (float) area.getRight()));

        g.setColour (Korvane::Colors::lightGrey);
        g.drawVerticalLine (x, (float) area.getY(), (float) area.getBottom());
        g.setColour (Korvane::Colors::black);
        g.drawText (formatTick (time, axis.step), x - 40, area.getBottom() + 4, 80, 16,
                    juce::Justification::centredTop);
    }
}

void ModulationPlot::drawSeries (juce::Graphics& g, juce::Rectangle<int> area, const Series& series, const Axis& axis,
                                 juce::Colour colour) const
{
    const auto toY = [&] (float value)
    {
        // Values beyond the axis are held at its edge, so a gain above 0 dB runs along the panel's
        // top instead of leaving the panel.
        const auto clipped = juce::jlimit (axis.lowest, axis.highest, value);
        return juce::jmap (clipped, axis.lowest, axis.highest, (float) area.getBottom(), (float) area.getY());
    };

    const float columnWidth = (float) area.getWidth() / (float) juce::jmax ((size_t) 1, series.size());
    g.setColour (colour);

    for (size_t column = 0; column < series.size(); ++column)
    {
        // A copy, so the widening below stays out of the series and the next column is joined to
        // the measured range.
        auto range = series[column];

        // Reaching to the previous column's range joins the columns into one unbroken line.
        if (column > 0)
        {
            // When 2 to 3 is followed by 5 to 6, the second column is stretched down to 3; in the
            // opposite order it is stretched up to 5. Overlapping ranges stay as they are.
            range.lowest = juce::jmin (range.lowest, series[column - 1].highest);
            range.highest = juce::jmax (range.highest, series[column - 1].lowest);
        }

        const float top = toY (range.highest) - lineThickness / 2;
        const float bottom = toY (range.lowest) + lineThickness / 2;
        g.fillRect (juce::Rectangle<float> ((float) area.getX() + (float) column * columnWidth, top,
                                            juce::jmax (columnWidth, 1.0f), bottom - top));
    }
}

std::vector<ModulationPlot::Series> ModulationPlot::getDelaysInMilliseconds() const
{
    const double millisecondsPerSample = 1000.0 / envelope.getSampleRate();
    return collect (envelope, &ModulationEnvelope::getDelay,
                    [=] (float samples) { return (float) (samples * millisecondsPerSample); });
}

std::vector<ModulationPlot::Series> ModulationPlot::getGainsInDecibels() const
{
    return collect (envelope, &ModulationEnvelope::getGain,
                    [] (float gain) { return juce::Decibels::gainToDecibels (gain, lowestGainDecibels); });
}

juce::Colour ModulationPlot::getChannelColour (int channel)
{
    // Legend and traces both take their colour here, so they agree. Channels after the first share
    // one colour.
    return channel == 0 ? Korvane::Colors::blue : juce::Colour (0xffe0701e);
}
