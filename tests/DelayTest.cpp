/*
 * Checks a circular delay line in which a read of n goes back n samples from the slot at
 * writeIndex. The tests fill the line by hand through its buffer and writeIndex, then compare
 * reads with samples whose values tell when they were written. A buffer of L slots calls itself an
 * L - 1 sample line, and reads from L - 1 on print a warning to standard output but still return a
 * sample. The single read is covered first, and the paired read is then held to the same results.
 */
#include "plugin/dsp/Delay.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Afterwards writeIndex is on the next slot to fill, which holds the oldest sample once the line
// is full. A test that needs a current sample for readAt (0) therefore stores it without
// advancing.
void writeAndAdvance (Delay& line, float sample)
{
    line.buffer[(size_t) line.writeIndex] = sample;
    if (++line.writeIndex == (int) line.buffer.size())
        line.writeIndex = 0;
}

// The value comes back through result because the return value is the printed text, empty when
// there was no warning.
std::string captureRead (const Delay& line, int n, float& result)
{
    testing::internal::CaptureStdout();
    result = line.readAt (n);
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST (Delay, NewLineHoldsSilence)
{
    Delay line;
    ASSERT_EQ (line.buffer.size(), 883u);

    for (int n = 0; n < 882; ++n)
        ASSERT_EQ (line.readAt (n), 0.0f) << n;

    // Starts away from zero, so that the 0 expected below can only come from the read.
    float oldest = 1.0f;
    EXPECT_EQ (captureRead (line, 882, oldest),
               "Warning: tried to read 882 samples back in a 882 sample delay line.\n");
    EXPECT_EQ (oldest, 0.0f);
}

TEST (Delay, SetLengthClearsEverySample)
{
    Delay line;
    for (int i = 0; i < 500; ++i)
        writeAndAdvance (line, 1.0f);

    line.setLength (884);

    ASSERT_EQ (line.buffer.size(), 884u);
    // Stops at 882, since a read of 883 in 884 slots would print the warning.
    for (int n = 0; n < 883; ++n)
        EXPECT_EQ (line.readAt (n), 0.0f) << n;
}

TEST (Delay, ReadsTheSampleWrittenNStepsAgo)
{
    Delay line;
    line.setLength (884);

    for (float sample : { 1.0f, 2.0f })
        writeAndAdvance (line, sample);
    line.buffer[(size_t) line.writeIndex] = 3.0f;

    EXPECT_EQ (line.readAt (0), 3.0f);
    EXPECT_EQ (line.readAt (1), 2.0f);
    EXPECT_EQ (line.readAt (2), 1.0f);
    EXPECT_EQ (line.readAt (3), 0.0f);
}

TEST (Delay, WarnsFromTheOldestSlotOnAndServesTheReadAnyway)
{
    Delay line;
    line.setLength (884);
    // 894 writes into 884 slots leave samples 11 to 894; the 895 stored below replaces 11. The
    // oldest is then 12, found at a distance of 883.
    for (int i = 1; i <= 884 + 10; ++i)
        writeAndAdvance (line, (float) i);
    line.buffer[(size_t) line.writeIndex] = 895.0f;

    float value = 0.0f;
    EXPECT_EQ (captureRead (line, 882, value), "");
    EXPECT_EQ (value, 895.0f - 882.0f);

    EXPECT_EQ (captureRead (line, 883, value), "Warning: tried to read 883 samples back in a 883 sample delay line.\n");
    EXPECT_EQ (value, 895.0f - 883.0f);

    // Past the end the read wraps onto newer samples: (writeIndex - n) mod L.
    EXPECT_EQ (captureRead (line, 884 + 5, value),
               "Warning: tried to read 889 samples back in a 883 sample delay line.\n");
    EXPECT_EQ (value, 895.0f - 5.0f);
    EXPECT_EQ (captureRead (line, 3 * 884, value),
               "Warning: tried to read 2652 samples back in a 883 sample delay line.\n");
    EXPECT_EQ (value, 895.0f);
}

TEST (Delay, ReadsFarOffOrBelowZeroAreServedAtOnce)
{
    Delay line;
    line.setLength (884);
    for (int i = 1; i <= 884 + 10; ++i)
        writeAndAdvance (line, (float) i);

    // (writeIndex - n) mod 884 in exact arithmetic, whatever n is.
    for (int n : { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1, -884, -1000000 })
    {
        // 64 bits, because subtracting the smallest int would overflow an int. Adding 884 before
        // the second remainder lifts a negative one into range: n = -1000000 gives the slot 196
        // past writeIndex, wrapped. Negative distances are expected to print nothing.
        const auto slot = (size_t) ((((int64_t) line.writeIndex - n) % 884 + 884) % 884);
        float value = 0.0f;
        const auto warning = captureRead (line, n, value);
        EXPECT_EQ (value, line.buffer[slot]) << n;
        EXPECT_EQ (warning.empty(), n < 0) << n;
    }
}

TEST (Delay, ShrinkingKeepsTheStorage)
{
    Delay line;
    line.setLength (1922);
    // An unchanged address after the shorter length shows that the samples were not moved to new
    // storage.
    const float* storage = line.buffer.data();

    line.setLength (884);

    EXPECT_EQ (line.buffer.data(), storage);
    EXPECT_EQ (line.buffer.size(), 884u);
}

TEST (Delay, NeighboursAreTheTwoReadsWithTheirWarnings)
{
    Delay line;
    line.setLength (10);
    for (int i = 1; i <= 13; ++i)
        writeAndAdvance (line, (float) i);

    // Around both ends of the line and across the wrap, each step alone and with the next one.
    for (int newer : { -2, -1, 0, 1, 2, 3, 4, 7, 8, 9, 10 })
    {
        for (int older : { newer, newer + 1 })
        {
            testing::internal::CaptureStdout();
            // Read in a statement of its own, since the order in which make_pair's arguments are
            // evaluated is not fixed, and the newer read's warning has to come first. In these 10
            // slots the pair 8, 9 warns once and 9, 10 twice.
            const float newerSample = line.readAt (newer);
            const auto expected = std::make_pair (newerSample, line.readAt (older));
            const auto expectedWarnings = testing::internal::GetCapturedStdout();

            testing::internal::CaptureStdout();
            const auto pair = line.readNeighbours (newer, older);
            EXPECT_EQ (testing::internal::GetCapturedStdout(), expectedWarnings) << newer << " " << older;
            EXPECT_EQ (pair, expected) << newer << " " << older;
        }
    }
}
