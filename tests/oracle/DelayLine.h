#pragma once

#include <vector>

namespace oracle
{
/** Circular delay line read at whole-sample delays, with the wrap loop and the warning line. */
class DelayLine
{
public:
    void setLength (int length);
    void write (float sample);
    float readAt (int n) const;
    void advance();

private:
    int writeIndex = 0;
    std::vector<float> buffer = std::vector<float> (883, 0.0f);
};
} // namespace oracle
