/*
 * Tests a clickable text label: the size it takes from its text, the pixels it paints and the
 * callback it runs. Expected widths come from the shared small font, rounded up to whole pixels.
 * The click tests build mouse events by hand and call the label's handlers directly in the order
 * down, optional drag, up, so no window or real pointer takes part.
 */
#include "widgets/LinkLabel.h"
#include "GuiTestHelpers.h"
#include "widgets/Fonts.h"

#include <cmath>
#include <vector>

namespace
{

// Rounds up so that a fractional width still fits, e.g. 27.2 becomes 28. Pass ASCII only, since a
// juce::String made from a plain char pointer expects it; the accented text below goes through
// fromUTF8 for that reason.
int widthOf (const char* text)
{
    return (int) std::ceil (Korvane::Fonts::getStringWidth (*Korvane::Fonts::GetInstance()->smallFont, text));
}

TEST (LinkLabel, StartsAsWideAsLabelAnd32High)
{
    Korvane::LinkLabel label;

    EXPECT_EQ (label.getWidth(), widthOf ("Label"));
    EXPECT_GT (label.getWidth(), 20);
    EXPECT_EQ (label.getHeight(), 32);
    EXPECT_EQ (label.textColour, juce::Colours::black);
    EXPECT_FALSE (label.onClick);
}

TEST (LinkLabel, SetTextFitsTheWidthKeepingPositionAndHeight)
{
    for (const auto* text : { "About", "Version 6", "", "Ünïcödé ✓" })
    {
        Korvane::LinkLabel label;
        label.setTopLeftPosition (10, 20);

        label.setText (text);

        EXPECT_EQ (label.getBounds(),
                   juce::Rectangle<int> (10, 20,
                                         (int) std::ceil (Korvane::Fonts::getStringWidth (
                                             *Korvane::Fonts::GetInstance()->smallFont, juce::String::fromUTF8 (text))),
                                         32))
            << text;
    }

    Korvane::LinkLabel label;
    label.setText ("");
    EXPECT_EQ (label.getWidth(), 0);
}

TEST (LinkLabel, DrawsItsTextCentredAndNothingElse)
{
    // Far from the blue text colour, so a background or outline would show up as a third colour.
    const auto paper = juce::Colours::magenta;

    for (const auto width : { 0, 40 }) // as wide as the text, then wider
    {
        Korvane::LinkLabel label;
        label.setText ("About");
        label.textColour = juce::Colour (0xFF2080C0);

        // The extra 40 pixels should leave 20 on each side of the text. At the fitted width,
        // centred and left-aligned text would look alike.
        if (width > 0)
            label.setSize (label.getWidth() + width, label.getHeight());

        const auto image = GuiTest::paintOn (label, paper);
        const auto text = GuiTest::measureInk (image, image.getBounds(), label.textColour, paper);

        EXPECT_TRUE (text.onlyInkAndPaper);
        EXPECT_GT (text.maxCoverage, 0.7f);
        EXPECT_NEAR (text.inked.toFloat().getCentreX(), label.getWidth() / 2.0f, 1.5f);
        EXPECT_NEAR (text.inked.toFloat().getCentreY(), 16.0f, 2.0f);
    }
}

//==============================================================================
struct Press
{
    juce::ModifierKeys button;
    int numberOfClicks;
    // The press position for a plain click; any other point makes the test send a drag before the
    // release.
    juce::Point<float> releasedAt;
};

struct ClickCase
{
    const char* name;
    bool hasAction;
    std::vector<Press> presses;
    int expectedRuns;
};

class LinkLabelClick : public testing::TestWithParam<ClickCase>
{
};

TEST_P (LinkLabelClick, RunsTheActionOncePerRelease)
{
    Korvane::LinkLabel label;
    label.setText ("About");
    int runs = 0;

    if (GetParam().hasAction)
        label.onClick = [&runs] { ++runs; };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> inside { 10.0f, 16.0f };

    for (const auto& press : GetParam().presses)
    {
        // The press position and time stay fixed for the whole gesture, even when the event itself
        // happens elsewhere.
        const auto event = [&] (juce::Point<float> at, juce::ModifierKeys mods, bool dragged)
        {
            return juce::MouseEvent (source, at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label, &label, now, inside, now,
                                     press.numberOfClicks, dragged);
        };

        label.mouseDown (event (inside, press.button, false));

        if (press.releasedAt != inside)
            label.mouseDrag (event (press.releasedAt, press.button, true));

        // The release carries no button flags, so at this point a right click looks the same as a
        // left one.
        label.mouseUp (event (press.releasedAt, juce::ModifierKeys(), press.releasedAt != inside));
    }

    EXPECT_EQ (runs, GetParam().expectedRuns);
}

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// A double click is two presses with click counts 1 and 2, so it runs the action twice. The
// release at (300, -50) lies off the label and still counts.
INSTANTIATE_TEST_SUITE_P (
    Clicks, LinkLabelClick,
    testing::Values (ClickCase { "NoAction", false, { { left, 1, { 10.0f, 16.0f } } }, 0 },
                     ClickCase { "Click", true, { { left, 1, { 10.0f, 16.0f } } }, 1 },
                     ClickCase {
                         "DoubleClick", true, { { left, 1, { 10.0f, 16.0f } }, { left, 2, { 10.0f, 16.0f } } }, 2 },
                     ClickCase { "RightClick", true, { { right, 1, { 10.0f, 16.0f } } }, 1 },
                     ClickCase { "ReleasedAfterDraggingOff", true, { { left, 1, { 300.0f, -50.0f } } }, 1 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

} // namespace
