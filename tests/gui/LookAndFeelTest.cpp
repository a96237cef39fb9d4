/*
 * Paints knobs, buttons and title labels through the kit's look-and-feel classes onto a magenta
 * canvas and checks the resulting pixels. Knobs are drawn by calling the drawing method directly,
 * while buttons and labels are real components with the look-and-feel attached. Single pixels
 * prove fills, outlines and untouched areas; measureInk then checks that text uses only the ink
 * colour and sits where it should. Each look-and-feel is declared before the component that uses
 * it and detached at the end of the test, so it outlives its user.
 */
#include "GuiTestHelpers.h"
#include "widgets/Colors.h"
#include "widgets/RotarySliderLookAndFeel.h"
#include "widgets/TextButtonLookAndFeel.h"
#include "widgets/TitleLabel.h"

#include <cmath>

namespace
{

const auto paper = juce::Colours::magenta; // a colour no drawing of the kit uses

//==============================================================================
struct KnobCase
{
    // May be off the origin, oblong or odd-sized. It must fit the 96 x 96 canvas with room for the
    // sample just outside the ring.
    juce::Rectangle<int> area;
    // Proportion of the sweep, from 0 at the start angle to 1 at the end angle.
    float position;
    bool isDark;
};

class RotarySliderTest : public testing::TestWithParam<KnobCase>
{
};

TEST_P (RotarySliderTest, DrawsRingAndPointerOnly)
{
    const auto [area, position, isDark] = GetParam();
    const auto startAngle = juce::MathConstants<float>::pi * 1.2f; // the framework's default angles
    const auto endAngle = juce::MathConstants<float>::pi * 2.8f;

    Korvane::RotarySliderLookAndFeel lookAndFeel;
    lookAndFeel.isInDarkMode = isDark;
    juce::Slider slider;

    auto image = GuiTest::makeCanvas (96, 96, paper);
    {
        // The inner scope ends the Graphics object before any pixel is read, so all drawing has
        // reached the image by then.
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                                      startAngle, endAngle, slider);
    }

    const auto ink = Korvane::Colors::ink (isDark);
    const auto centre = area.toFloat().getCentre();
    // The halving is done in integers: a 64-pixel side gives 32 - 4 = 28, and a 63-pixel side
    // gives 31 - 4 = 27, not 27.5.
    const auto radius = (float) juce::jmin (area.getWidth() / 2, area.getHeight() / 2) - 4.0f;
    // The sweep runs from 216 to 504 degrees, 288 in all. Position 0.25 gives 216 + 72 = 288
    // degrees, a little above due left, and 0.5 gives 360, straight up.
    const auto pointerAngle = startAngle + position * (endAngle - startAngle);

    // Samples the pixel at a distance from the centre in a direction, 0 pointing up, clockwise.
    const auto pixelAt = [&] (float angle, float distance)
    {
        // Angle 0 points up and y grows downwards, hence sin for x and a negated cos for y.
        const auto point = centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
        return image.getPixelAt ((int) std::floor (point.x), (int) std::floor (point.y));
    };
    const auto expectColour = [&] (float angle, float distance, juce::Colour expected, const char* what)
    {
        EXPECT_LE (GuiTest::colourDistance (pixelAt (angle, distance), expected), 3)
            << what << " at angle " << angle << ", distance " << distance;
    };

    const auto quarter = juce::MathConstants<float>::halfPi;

    // The ring is sampled due right and due left because no case points the pointer there. The
    // nearest ones, positions 0.25 and 0.75, are 18 degrees away, about 7 pixels at the inner
    // sample, so the pointer cannot be mistaken for a fill.
    for (const auto side : { quarter, -quarter })
    {
        expectColour (side, radius, ink, "ring");                 // the 4-pixel stroke straddles the radius
        expectColour (side, radius - 4.0f, paper, "inside ring"); // no fill
        expectColour (side, radius + 4.0f, paper, "outside ring");
    }

    // With radius 28 these are 3, 14 and 25 pixels from the centre, so the pointer has to run
    // unbroken from near the middle almost to the ring.
    for (const auto distance : { 3.0f, radius * 0.5f, radius - 3.0f })
        expectColour (pointerAngle, distance, ink, "pointer");

    expectColour (pointerAngle + quarter, radius * 0.5f, paper, "beside the pointer"); // no track or arc
    expectColour (pointerAngle - quarter, radius * 0.5f, paper, "beside the pointer");
    expectColour (pointerAngle + juce::MathConstants<float>::pi, radius * 0.5f, paper, "behind the pointer");

    EXPECT_EQ (image.getPixelAt (area.getX(), area.getY()), paper) << "corner of the area";
}

// Besides both themes and the ends of the sweep, the cases cover a wide area, a tall one off the
// origin, and an odd-sized one whose centre falls on half a pixel. They catch drawing that ignores
// x and y or takes the radius from the longer side.
INSTANTIATE_TEST_SUITE_P (
    PositionsAreasThemes, RotarySliderTest,
    testing::Values (KnobCase { { 0, 0, 64, 64 }, 0.0f, false }, KnobCase { { 0, 0, 64, 64 }, 0.5f, false },
                     KnobCase { { 0, 0, 64, 64 }, 1.0f, false }, KnobCase { { 0, 0, 64, 64 }, 0.0f, true },
                     KnobCase { { 0, 0, 64, 64 }, 1.0f, true }, KnobCase { { 0, 0, 80, 64 }, 0.5f, false },
                     KnobCase { { 8, 4, 64, 80 }, 0.25f, true }, KnobCase { { 3, 5, 63, 63 }, 0.75f, false }));

TEST (RotarySlider, DefaultAnglesPointLowerLeftUpAndLowerRight)
{
    // The pointer's tip at the minimum, middle and maximum of a 64 x 64 knob with radius 28 around (32, 32).
    const struct
    {
        float position;
        // The outer two points lie about 20 pixels from the centre. The offsets -12 and +11 are
        // the same distance mirrored: 32 - 11.76 = 20.24 falls in pixel 20, and 32 + 11.76 = 43.76
        // in pixel 43.
        juce::Point<int> tip;
    } cases[] = {
        { 0.0f, { 32 - 12, 32 + 16 } }, // 216 degrees: sin = -0.59, -cos = 0.81
        { 0.5f, { 32, 32 - 24 } },
        { 1.0f, { 32 + 11, 32 + 16 } }, // 144 degrees
    };

    // The theme flag is left alone here, so the black expected below also pins light mode as the
    // default.
    Korvane::RotarySliderLookAndFeel lookAndFeel;
    juce::Slider slider;

    for (const auto& c : cases)
    {
        auto image = GuiTest::makeCanvas (64, 64, paper);
        {
            juce::Graphics g (image);
            lookAndFeel.drawRotarySlider (g, 0, 0, 64, 64, c.position, juce::MathConstants<float>::pi * 1.2f,
                                          juce::MathConstants<float>::pi * 2.8f, slider);
        }
        EXPECT_TRUE (GuiTest::pixelIs (image, c.tip.x, c.tip.y, Korvane::Colors::black)) << c.position;
    }
}

//==============================================================================
struct ButtonCase
{
    bool isDark;
    juce::Button::ButtonState state;
    // Expected background for this theme and state; hovering is expected to look the same as
    // normal, and only pressing changes it.
    juce::Colour fill;
};

class TextButtonTest : public testing::TestWithParam<ButtonCase>
{
};

TEST_P (TextButtonTest, FillsOutlinesAndCentresTheText)
{
    const auto [isDark, state, fill] = GetParam();
    const auto ink = Korvane::Colors::ink (isDark);

    Korvane::TextButtonLookAndFeel lookAndFeel;
    lookAndFeel.isInDarkMode = isDark;
    juce::TextButton button ("Dark UI");
    // Loud colours that would fail the pixel checks below if the look-and-feel took its colours
    // from the button.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red); // ignored
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::green);
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (80, 24);
    button.setState (state);

    const auto image = GuiTest::paintOn (button, paper);

    EXPECT_TRUE (GuiTest::pixelIs (image, 0, 12, paper)); // inset by 2
    EXPECT_TRUE (GuiTest::pixelIs (image, 40, 0, paper));
    EXPECT_TRUE (GuiTest::pixelIs (image, 4, 12, fill));
    EXPECT_TRUE (GuiTest::pixelIs (image, 40, 4, fill));
    // A 1-pixel line centred on x = 2 covers 1.5 to 2.5, so pixel 1 is half ink over bare paper.
    // The fill must start at 2, or it would tint this mix.
    EXPECT_TRUE (GuiTest::pixelIs (image, 1, 12, paper.interpolatedWith (ink, 0.5f))); // 1-pixel outline on x = 2
    EXPECT_TRUE (GuiTest::pixelIs (image, 40, 1, paper.interpolatedWith (ink, 0.5f)));

    // The area stays 4 pixels clear of each edge, because the half-covered outline pixels would
    // otherwise count as a third colour and widen the inked box.
    const auto text = GuiTest::measureInk (image, { 4, 4, 72, 16 }, ink, fill);
    EXPECT_TRUE (text.onlyInkAndPaper);
    EXPECT_GT (text.maxCoverage, 0.7f);
    EXPECT_NEAR (text.inked.toFloat().getCentreX(), 40.0f, 1.5f);

    // JUCE expects a look-and-feel to have no users left when it is destroyed. Keep the
    // declaration order too: the button goes first even if a test returns early.
    button.setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (ThemesAndStates, TextButtonTest,
                          testing::Values (ButtonCase { false, juce::Button::buttonNormal, Korvane::Colors::white },
                                           ButtonCase { false, juce::Button::buttonOver, Korvane::Colors::white },
                                           ButtonCase { false, juce::Button::buttonDown, Korvane::Colors::lightGrey },
                                           ButtonCase { true, juce::Button::buttonNormal, Korvane::Colors::black },
                                           ButtonCase { true, juce::Button::buttonOver, Korvane::Colors::black },
                                           ButtonCase { true, juce::Button::buttonDown, Korvane::Colors::darkGrey }));

TEST (TextButton, LongTextEndsInAnEllipsisInsideTheButton)
{
    Korvane::TextButtonLookAndFeel lookAndFeel;
    juce::TextButton button ("A caption far too long for it");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (60, 24);

    const auto image = GuiTest::paintOn (button, paper);
    // 60 - 8 = 52 pixels across, inside the outline. The shortened text must still be centred on
    // 30, half the button's width.
    const auto text = GuiTest::measureInk (image, { 4, 4, 52, 16 }, Korvane::Colors::black, Korvane::Colors::white);

    EXPECT_TRUE (text.onlyInkAndPaper);
    EXPECT_NEAR (text.inked.toFloat().getCentreX(), 30.0f, 2.0f);
    button.setLookAndFeel (nullptr);
}

TEST (TextButton, ToggleButtonIsNotDrawn)
{
    Korvane::TextButtonLookAndFeel lookAndFeel;

    for (const auto isOn : { false, true })
    {
        juce::ToggleButton toggle ("Toggle");
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setSize (80, 24);
        toggle.setToggleState (isOn, juce::dontSendNotification);
        // Pressed is the state in which a text button changes its fill, so a background drawn for
        // toggles would show here.
        toggle.setState (juce::Button::buttonDown);

        const auto image = GuiTest::paintOn (toggle, paper);

        // The comparison is exact, with no tolerance. ASSERT stops at the first wrong pixel
        // instead of reporting up to 80 x 24 = 1920 of them.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y), paper) << x << ", " << y;

        toggle.setLookAndFeel (nullptr);
    }
}

//==============================================================================
class TitleLabelTest : public testing::TestWithParam<bool>
{
};

TEST_P (TitleLabelTest, CentresTheTitleOverARuleAlongTheBottom)
{
    const auto isDark = GetParam();
    const auto ink = Korvane::Colors::ink (isDark);

    Korvane::TitleLabelLookAndFeel lookAndFeel;
    lookAndFeel.isInDarkMode = isDark;
    juce::Label label;
    label.setText ("Pitch", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::left); // ignored, as are the label's colours
    label.setColour (juce::Label::textColourId, juce::Colours::green);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setLookAndFeel (&lookAndFeel);
    label.setSize (224, 32);

    const auto image = GuiTest::paintOn (label, paper);

    // The rule's upper half: the bottom row half covered, across the full width.
    for (const auto x : { 0, 100, 223 })
        EXPECT_TRUE (GuiTest::pixelIs (image, x, 31, paper.interpolatedWith (ink, 0.5f)));

    // Row 30 is directly above the rule, so this also shows that the rule does not reach past the
    // bottom row.
    EXPECT_TRUE (GuiTest::pixelIs (image, 2, 30, paper)); // no background fill
    EXPECT_TRUE (GuiTest::pixelIs (image, 2, 2, paper));

    // Height 31 leaves out the rule's row. At half coverage it would pass the quarter threshold
    // and stretch the inked box across the full width and down to the bottom.
    const auto text = GuiTest::measureInk (image, { 0, 0, 224, 31 }, ink, paper);
    EXPECT_TRUE (text.onlyInkAndPaper);
    EXPECT_GT (text.maxCoverage, 0.7f);
    EXPECT_NEAR (text.inked.toFloat().getCentreX(), 112.0f, 1.5f);
    EXPECT_NEAR (text.inked.toFloat().getCentreY(), 16.0f, 2.5f);
    // The 16-pixel font: "P" and "h" stand about 10 pixels tall (about 8 in the 12-pixel one).
    EXPECT_GE (text.inked.getHeight(), 9);
    // Together the two bounds tell the 16-pixel font from the 12-pixel and 20-pixel ones.
    EXPECT_LE (text.inked.getHeight(), 11);

    label.setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Themes, TitleLabelTest, testing::Values (false, true));

TEST (TitleLabel, TooLongTitleIsShortenedWithAnEllipsis)
{
    Korvane::TitleLabelLookAndFeel lookAndFeel;
    juce::Label label;
    label.setText ("Amplitude modulation", juce::dontSendNotification);
    label.setLookAndFeel (&lookAndFeel);
    label.setSize (80, 32);

    const auto image = GuiTest::paintOn (label, paper);
    const auto ink = Korvane::Colors::black;
    const auto text = GuiTest::measureInk (image, { 0, 0, 80, 31 }, ink, paper);

    // Fatal, because the positions below, and the strip cut from this box, mean nothing without
    // any ink.
    ASSERT_FALSE (text.inked.isEmpty());
    EXPECT_NEAR (text.inked.toFloat().getCentreX(), 40.0f, 2.0f);
    EXPECT_GE (text.inked.getX(), 0);
    EXPECT_LE (text.inked.getRight(), 80);

    // The last columns hold the ellipsis's dots: ink only near the baseline, none up where letters rise.
    const auto dots = GuiTest::measureInk (image, text.inked.withLeft (text.inked.getRight() - 3), ink, paper);
    // withLeft keeps the right edge, so the strip is the last 3 columns at the full text height.
    // Its topmost ink must lie more than 4 pixels below the top of the text, which a tall final
    // letter would not satisfy.
    EXPECT_GT (dots.inked.getY(), text.inked.getY() + 4);

    // The rule still reaches the last column, so shortening the text does not shorten the rule.
    EXPECT_TRUE (GuiTest::pixelIs (image, 79, 31, paper.interpolatedWith (ink, 0.5f)));
    label.setLookAndFeel (nullptr);
}

} // namespace
