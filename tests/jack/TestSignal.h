#pragma once

#include <cstdint>

/** What the player sends on each channel at each frame of the server's clock: a pseudo-random value
    in [-0.5, 0.5], never zero, so a recording made anywhere in the graph can be checked against it. */
inline float testSignal (int channel, uint32_t frame)
{
    uint64_t x = ((uint64_t) frame << 1) | (uint64_t) channel;
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    x ^= x >> 31;

    // An odd multiple of 2^-24 minus a half: exact in a float and never zero.
    return (float) ((x >> 41) * 2 + 1) / 16777216.0f - 0.5f;
}
