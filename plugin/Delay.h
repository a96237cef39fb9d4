#pragma once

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
    float readAt (int n) const;

    int writeIndex = 0;
    std::vector<float> buffer = std::vector<float> (883, 0.0f);

private:
    void warnReadTooFar (int n) const;
};
