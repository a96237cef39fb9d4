#pragma once

#include <cstddef>
#include <cstdint>

/** Three smoothed controls side by side in a native four-float vector, with a lane to spare. Every
    operation on it is the scalar operation lane by lane, with the same rounding, so a step of all three
    costs a few vector instructions and gives the same bits. */
using ControlLanes = float __attribute__ ((vector_size (4 * sizeof (float))));
using ControlLaneBits = int32_t __attribute__ ((vector_size (4 * sizeof (float))));

/** The six float parameters' controls, in the parameter table's order: pitch speed, amount and stereo,
    then the same of dynamics. */
struct Controls
{
    ControlLanes pitch {}, dynamics {};

    float get (size_t parameter) const noexcept { return parameter < 3 ? pitch[parameter] : dynamics[parameter - 3]; }

    void set (size_t parameter, float value) noexcept
    {
        if (parameter < 3)
            pitch[parameter] = value;
        else
            dynamics[parameter - 3] = value;
    }
};

// What the smoothing step needs of the controls, lane by lane.
inline Controls operator+ (const Controls& a, const Controls& b) noexcept
{
    return { a.pitch + b.pitch, a.dynamics + b.dynamics };
}
inline Controls operator* (const Controls& a, const Controls& b) noexcept
{
    return { a.pitch * b.pitch, a.dynamics * b.dynamics };
}
inline Controls operator- (float a, const Controls& b) noexcept { return { a - b.pitch, a - b.dynamics }; }

inline bool haveSameBits (const Controls& a, const Controls& b) noexcept
{
    // Folded in vector registers down to one lane, which is all that leaves them.
    auto differences = ((ControlLaneBits) a.pitch ^ (ControlLaneBits) b.pitch) |
                       ((ControlLaneBits) a.dynamics ^ (ControlLaneBits) b.dynamics);
    differences |= __builtin_shufflevector (differences, differences, 2, 3, 2, 3);
    differences |= __builtin_shufflevector (differences, differences, 1, 1, 1, 1);
    return differences[0] == 0;
}
