#pragma once

#include <array>
#include <cstdint>

/** One modulation's smoothed speed, amount and stereo side by side in a native four-float vector, with
    a lane to spare. Every operation on it is the scalar operation lane by lane, with the same rounding,
    so a step of all three costs a few vector instructions and gives the same bits. */
using ControlLanes = float __attribute__ ((vector_size (4 * sizeof (float))));
using ControlLaneBits = int32_t __attribute__ ((vector_size (4 * sizeof (float))));

/** The controls of both modulations, in the parameter table's order: pitch, then dynamics. */
using Controls = std::array<ControlLanes, 2>;

inline bool haveSameBits (const Controls& a, const Controls& b) noexcept
{
    // Folded in vector registers down to one lane, which is all that leaves them.
    auto differences =
        ((ControlLaneBits) a[0] ^ (ControlLaneBits) b[0]) | ((ControlLaneBits) a[1] ^ (ControlLaneBits) b[1]);
    differences |= __builtin_shufflevector (differences, differences, 2, 3, 2, 3);
    differences |= __builtin_shufflevector (differences, differences, 1, 1, 1, 1);
    return differences[0] == 0;
}
