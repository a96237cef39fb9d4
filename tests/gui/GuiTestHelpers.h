#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

// The plug-in is built without modal loops, so MessageManager::runDispatchLoopUntil is missing; the tests
// pump the queue with the framework's own dispatch step instead (Linux and Windows back-ends).
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace GuiTest
{

/** Delivers the messages that fall due within the time: async notifications, attachment updates, timers,
    calls handed over from other threads. */
inline void pumpMessages (int milliseconds = 50)
{
#if JUCE_MAJOR_VERSION >= 8
    using juce::detail::dispatchNextMessageOnSystemQueue;
#else
    using juce::dispatchNextMessageOnSystemQueue;
#endif

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

inline juce::Image makeCanvas (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** Paints a component and its children onto a canvas of the given colour. */
inline juce::Image paintOn (juce::Component& component, juce::Colour canvas)
{
    auto image = makeCanvas (component.getWidth(), component.getHeight(), canvas);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
           std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

inline testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                         int tolerance = 3)
{
    const auto actual = image.getPixelAt (x, y);

    if (colourDistance (actual, expected) <= tolerance)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                       << ", expected " << expected.toDisplayString (true);
}

/** How ink was laid on paper over an area: every pixel must be a mix of the two colours alone. */
struct InkCoverage
{
    bool onlyInkAndPaper = true; // no pixel of any third colour
    float maxCoverage = 0.0f;    // 1 where some pixel is pure ink
    juce::Rectangle<int> inked;  // pixels at least a quarter covered
};

inline InkCoverage measureInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink,
                               juce::Colour paper)
{
    InkCoverage result;
    const auto dr = (float) (ink.getRed() - paper.getRed());
    const auto dg = (float) (ink.getGreen() - paper.getGreen());
    const auto db = (float) (ink.getBlue() - paper.getBlue());
    const auto length2 = dr * dr + dg * dg + db * db;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const auto pr = (float) (p.getRed() - paper.getRed());
            const auto pg = (float) (p.getGreen() - paper.getGreen());
            const auto pb = (float) (p.getBlue() - paper.getBlue());
            const auto coverage = juce::jlimit (0.0f, 1.0f, (pr * dr + pg * dg + pb * db) / length2);
            const auto mix = paper.interpolatedWith (ink, coverage);

            if (colourDistance (p.withAlpha (1.0f), mix) > 8)
                result.onlyInkAndPaper = false;

            result.maxCoverage = juce::jmax (result.maxCoverage, coverage);

            if (coverage >= 0.25f)
                result.inked =
                    result.inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : result.inked.getUnion ({ x, y, 1, 1 });
        }
    }

    return result;
}

/** Text in the ink colour, and only ink on paper, somewhere in the area. */
inline testing::AssertionResult hasText (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink,
                                         juce::Colour paper)
{
    const auto coverage = measureInk (image, area, ink, paper);

    if (! coverage.onlyInkAndPaper)
        return testing::AssertionFailure() << "a colour other than ink and paper in " << area.toString();

    if (coverage.maxCoverage < 0.7f)
        return testing::AssertionFailure() << "no ink " << ink.toDisplayString (true) << " in " << area.toString();

    return testing::AssertionSuccess();
}

} // namespace GuiTest
