#include "widgets/Logo.h"
#include "GuiTestHelpers.h"
#include "widgets/Colors.h"

#include <array>

namespace
{

const auto paper = juce::Colours::magenta;

class LogoTest : public testing::Test
{
protected:
    LogoTest() { logo.setSize (32, 32); }

    Korvane::Logo logo;
};

// Pixels well inside each cell of a 32-pixel logo: cell u = 16/3, stroke t = 8/3, squares at rest
// with their tops at 40/3, so offsets -1, 0 and 1 put a square over rows 10, 16 and 21.
int cellColumn (int square) { return 5 + square * 16 / 3; }
int cellRow (int offset) { return offset == -1 ? 10 : offset == 0 ? 16 : 21; }

struct Pose
{
    int frameCount;
    std::array<int, 5> offsets;
};

class LogoPoseTest : public LogoTest, public testing::WithParamInterface<Pose>
{
};

TEST_P (LogoPoseTest, SquaresSitOnTheWave)
{
    logo.frameCount = GetParam().frameCount;

    for (const auto isDark : { false, true })
    {
        logo.isInDarkMode = isDark;
        const auto ink = Korvane::Colors::ink (isDark);
        const auto image = GuiTest::paintOn (logo, paper);

        for (int square = 0; square < 5; ++square)
            for (const auto offset : { -1, 0, 1 })
                EXPECT_TRUE (GuiTest::pixelIs (image, cellColumn (square), cellRow (offset),
                                               offset == GetParam().offsets[(size_t) square] ? ink : paper))
                    << "square " << square << ", offset " << offset;

        // The outline: top, right, bottom, left strokes, 8/3 pixels thick, and nothing between it and the wave.
        EXPECT_TRUE (GuiTest::pixelIs (image, 16, 1, ink));
        EXPECT_TRUE (GuiTest::pixelIs (image, 30, 16, ink));
        EXPECT_TRUE (GuiTest::pixelIs (image, 16, 30, ink));
        EXPECT_TRUE (GuiTest::pixelIs (image, 1, 16, ink));
        EXPECT_TRUE (GuiTest::pixelIs (image, 16, 4, paper));
        EXPECT_TRUE (GuiTest::pixelIs (image, 16, 27, paper));
    }
}

INSTANTIATE_TEST_SUITE_P (Frames, LogoPoseTest,
                          testing::Values (Pose { 0, { 0, -1, 0, 1, 0 } }, Pose { 1, { -1, 0, 1, 0, -1 } },
                                           Pose { 2, { 0, 1, 0, -1, 0 } }, Pose { 3, { 1, 0, -1, 0, 1 } },
                                           Pose { 4, { 0, -1, 0, 1, 0 } }, Pose { 7, { 1, 0, -1, 0, 1 } }));

TEST_F (LogoTest, RestPoseEdgesLieOnTheGrid)
{
    // Square 1 of the rest pose is lifted: its top edge at y = 8 and its sides at x = 8 and 40/3.
    const auto image = GuiTest::paintOn (logo, paper);
    const auto ink = Korvane::Colors::black;

    EXPECT_TRUE (GuiTest::pixelIs (image, 10, 7, paper));
    EXPECT_TRUE (GuiTest::pixelIs (image, 10, 8, ink));
    EXPECT_TRUE (GuiTest::pixelIs (image, 8, 10, ink));
    EXPECT_TRUE (GuiTest::pixelIs (image, 7, 10, paper));
}

struct StopCase
{
    int frameAtStopRequest;
    std::vector<int> framesAfterEachTick; // the last tick is the one that stops the timer
};

class LogoStopTest : public LogoTest, public testing::WithParamInterface<StopCase>
{
};

TEST_P (LogoStopTest, StopsOnlyAtTheEndOfACycle)
{
    logo.startTimer (100);
    logo.frameCount = GetParam().frameAtStopRequest;
    logo.stopRequested = true;

    const auto& expected = GetParam().framesAfterEachTick;

    for (size_t tick = 0; tick < expected.size(); ++tick)
    {
        EXPECT_TRUE (logo.isTimerRunning()) << "tick " << tick;
        logo.timerCallback();
        EXPECT_EQ (logo.frameCount, expected[tick]) << "tick " << tick;
    }

    EXPECT_FALSE (logo.isTimerRunning());
}

INSTANTIATE_TEST_SUITE_P (Frames, LogoStopTest,
                          testing::Values (StopCase { 5, { 6, 7, 8, 0 } }, StopCase { 0, { 0 } },
                                           StopCase { 3, { 4, 0 } }));

TEST_F (LogoTest, KeepsCountingWhileNoStopIsRequested)
{
    logo.startTimer (100);

    for (int tick = 1; tick <= 9; ++tick)
    {
        logo.timerCallback();
        EXPECT_EQ (logo.frameCount, tick);
    }

    EXPECT_TRUE (logo.isTimerRunning());
    logo.stopTimer();
}

TEST_F (LogoTest, ShowsAPointingHand)
{
    EXPECT_EQ (logo.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

} // namespace
