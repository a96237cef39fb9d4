/*
 * Checks that ModulationEnvelope keeps the lowest and highest value per column while samples
 * arrive in blocks. The left delay in a test block equals the sample's position, so a column's
 * expected extremes follow from its number.
 */
#include "plot/ModulationEnvelope.h"

#include <gtest/gtest.h>

namespace
{
/** A trace whose left delay counts the samples from `first` and whose other values are fixed. */
struct CountingTrace
{
    explicit CountingTrace (int size) : left ((size_t) size), right ((size_t) size, 5.0f), gains ((size_t) size, 0.5f)
    {
        // The trace points into the vectors, so they must not be resized afterwards, nor the
        // struct copied.
        trace.delay[0] = left.data();
        trace.delay[1] = right.data();
        trace.gain[0] = gains.data();
        trace.gain[1] = gains.data();
        trace.capacity = size;
    }

    void fill (int first)
    {
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = (float) (first + (int) i);
    }

    std::vector<float> left, right, gains;
    VacilloAudioProcessor::ModulationTrace trace;
};
} // namespace

TEST (ModulationEnvelopeTest, GathersEachColumnsSamplesAcrossBlocks)
{
    // 100 samples into 10 columns, in blocks of 7 that straddle the column edges.
    ModulationEnvelope envelope (2, 100, 10, 1000.0);
    CountingTrace block (7);

    for (int first = 0; first < 100; first += 7)
    {
        block.fill (first);
        // The last block starts at 98, so only 2 of its 7 samples count.
        envelope.add (block.trace, juce::jmin (7, 100 - first));
    }

    ASSERT_EQ (envelope.getNumColumns(), 10);

    for (int column = 0; column < 10; ++column)
    {
        // Column 3, for example, must give 30 and 39, gathered from the blocks that start at 28
        // and 35.
        EXPECT_EQ (envelope.getDelay (0, column).lowest, (float) (column * 10)) << column;
        EXPECT_EQ (envelope.getDelay (0, column).highest, (float) (column * 10 + 9)) << column;
        EXPECT_EQ (envelope.getDelay (1, column).lowest, 5.0f);
        EXPECT_EQ (envelope.getGain (1, column).highest, 0.5f);
    }
}

TEST (ModulationEnvelopeTest, ShortRenderGetsAColumnPerSampleAndIgnoresExtraSamples)
{
    ModulationEnvelope envelope (1, 4, 10, 1000.0);
    CountingTrace block (6);
    block.fill (0);
    // The envelope expects 4 samples and gets 6; the last two must not raise column 3 above 3.
    envelope.add (block.trace, 6);

    ASSERT_EQ (envelope.getNumColumns(), 4);

    for (int column = 0; column < 4; ++column)
    {
        EXPECT_EQ (envelope.getDelay (0, column).lowest, (float) column);
        EXPECT_EQ (envelope.getDelay (0, column).highest, (float) column);
    }
}
