/*
 * Checks the fixed palette with its theme-dependent ink and background, then the shared font
 * holder. The font tests fetch the holder through GetInstance() and read its three font pointers,
 * which belong to the holder and are not deleted here. Text widths are measured with those same
 * fonts, so a wrong font size would also shift every width derived from them.
 */
#include "widgets/Fonts.h"
#include "widgets/Colors.h"

#include <gtest/gtest.h>

namespace
{

TEST (Colors, PaletteHoldsTheKitsOwnShades)
{
    const struct
    {
        juce::Colour colour;
        juce::uint32 argb;
    } palette[] = {
        { Korvane::Colors::white, 0xFFFCFCFC },     { Korvane::Colors::black, 0xFF323232 },
        { Korvane::Colors::lightGrey, 0xFFD0D0D0 }, { Korvane::Colors::darkGrey, 0xFF5F5F5F },
        { Korvane::Colors::blue, 0xFF2080C0 },
    };

    for (const auto& entry : palette)
        EXPECT_EQ (entry.colour.getARGB(), entry.argb);
}

TEST (Colors, InkAndBackgroundFollowTheTheme)
{
    EXPECT_EQ (Korvane::Colors::ink (false), Korvane::Colors::black);
    EXPECT_EQ (Korvane::Colors::ink (true), Korvane::Colors::white);
    EXPECT_EQ (Korvane::Colors::background (false), Korvane::Colors::white);
    EXPECT_EQ (Korvane::Colors::background (true), Korvane::Colors::black);
}

TEST (Fonts, OneHolderForTheWholeProcess)
{
    // GetInstance() runs before the static pointer is read, so the result does not depend on
    // whether an earlier test has already created the holder.
    auto* first = Korvane::Fonts::GetInstance();

    ASSERT_NE (first, nullptr);
    EXPECT_EQ (Korvane::Fonts::GetInstance(), first);
    EXPECT_EQ (Korvane::Fonts::instance, first);
}

TEST (Fonts, ThreeSizesOfTheEmbeddedInterMedium)
{
    const auto* fonts = Korvane::Fonts::GetInstance();
    const std::pair<const juce::Font*, float> sizes[] = {
        { fonts->smallFont, 12.0f },
        { fonts->mediumFont, 16.0f },
        { fonts->largeFont, 20.0f },
    };

    for (const auto& [font, height] : sizes)
    {
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE (font, nullptr);
        EXPECT_FLOAT_EQ (font->getHeight(), height);
        EXPECT_EQ (font->getTypefaceName(), "Inter");
        ASSERT_NE (font->getTypefacePtr(), nullptr);
        EXPECT_EQ (font->getTypefacePtr()->getName(), "Inter");
        EXPECT_EQ (font->getTypefacePtr()->getStyle(), "Medium");
    }

    // One typeface shared by all three, not three copies of the font file.
    EXPECT_EQ (fonts->smallFont->getTypefacePtr(), fonts->largeFont->getTypefacePtr());
}

TEST (Fonts, TextWidthGrowsWithTheFont)
{
    const auto* fonts = Korvane::Fonts::GetInstance();
    const auto small = Korvane::Fonts::getStringWidth (*fonts->smallFont, "Dark UI");
    const auto large = Korvane::Fonts::getStringWidth (*fonts->largeFont, "Dark UI");

    EXPECT_GT (small, 0.0f);
    // Widths scale with the font height, so the expected ratio is 20 / 12, about 1.67, with 0.05
    // left for rounding.
    EXPECT_NEAR (large / small, 20.0f / 12.0f, 0.05f);
    EXPECT_EQ (Korvane::Fonts::getStringWidth (*fonts->smallFont, ""), 0.0f);
}

} // namespace
