/*
 * Keeps past samples in a ring: write fills the current slot, readAt looks back from it and
 * advance moves on, so a read of 0 gives the newest sample only between write and advance.
 */
#include "DelayLine.h"

#include <iostream>

namespace oracle
{
void DelayLine::setLength (int length)
{
    buffer.clear();
    buffer.resize ((size_t) length, 0.0f);
    writeIndex = 0;
}

void DelayLine::write (float sample) { buffer[(size_t) writeIndex] = sample; }

float DelayLine::readAt (int n) const
{
    const int length = (int) buffer.size();

    if (n >= length - 1)
        std::cout << "Warning: tried to read " << n << " samples back in a " << (length - 1) << " sample delay line."
                  << std::endl;

    int index = writeIndex - n;

    // With 5 slots, writeIndex 1 and n 3, index goes from -2 to 3.
    while (index < 0)
        index += length;

    return buffer[(size_t) index];
}

void DelayLine::advance()
{
    writeIndex = writeIndex + 1;

    if (writeIndex == (int) buffer.size())
        writeIndex = 0;
}
} // namespace oracle
