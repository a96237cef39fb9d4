#pragma once

#include <cstdint>
#include <cstring>

/** Whether two floats are the same bit pattern. Unlike ==, it tells +0 from -0 and a NaN equals
    itself, so a result cached for one value is exactly the result for the other. */
inline bool haveSameBits (float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}
