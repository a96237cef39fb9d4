#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/** Integer-indexed circular delay line. The owner writes buffer[writeIndex], reads with readAt,
    then advances writeIndex by one, wrapping at the line's length. */
class Delay
{
public:
    /** Makes the line exactly `length` samples long, all zero. Allocates only when it grows. */
    void setLength (int length);

    /** The sample written n steps ago; n = 0 is the one written in the current step. Warns on
        standard output when n reaches the oldest slot or beyond, and serves the read anyway. */
    float readAt (int n) const
    {
        const int length = (int) buffer.size();

        if (n < 0 || n >= length - 1)
            return readFar (n);

        const int index = writeIndex - n;
        return buffer[(size_t) (index < 0 ? index + length : index)];
    }

    /** readAt (newer), then readAt (older), for neighbours: older is newer or newer + 1. Inside the line
        the two cost one range check and one wrap each. */
    std::pair<float, float> readNeighbours (int newer, int older) const
    {
        const int length = (int) buffer.size();

        if (newer < 0 || older >= length - 1)
            return { readAt (newer), readAt (older) };

        const int newerIndex = writeIndex - newer;
        const int olderIndex = newerIndex - (older - newer);
        return { buffer[(size_t) (newerIndex < 0 ? newerIndex + length : newerIndex)],
                 buffer[(size_t) (olderIndex < 0 ? olderIndex + length : olderIndex)] };
    }

    int writeIndex = 0;
    std::vector<float> buffer = std::vector<float> (883, 0.0f);

private:
    float readFar (int n) const;
    void warnReadTooFar (int n) const;
};
