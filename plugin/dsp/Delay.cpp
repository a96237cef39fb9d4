#include "Delay.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

void Delay::setLength (int length)
{
    buffer.clear();
    buffer.resize ((size_t) length, 0.0f);
    writeIndex = 0;
}

float Delay::readFar (int n) const
{
    const int length = (int) buffer.size();

    if (length == 0)
        return 0.0f;

    if (n >= length - 1)
        warnReadTooFar (n);

    // (writeIndex - n) mod length, without overflow for any n.
    auto index = ((int64_t) writeIndex - n) % length;
    if (index < 0)
        index += length;

    return buffer[(size_t) index];
}

void Delay::warnReadTooFar (int n) const
{
    // Runs on the audio thread: format on the stack and write straight to the descriptor, so
    // nothing is allocated and nothing waits in a buffer.
    char line[96];
    const int size =
        std::snprintf (line, sizeof (line), "Warning: tried to read %d samples back in a %d sample delay line.\n", n,
                       (int) buffer.size() - 1);

    if (size > 0)
    {
        const auto written = ::write (STDOUT_FILENO, line, (size_t) size);
        (void) written;
    }
}
