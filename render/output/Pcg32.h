#pragma once

#include <cstdint>

/** The PCG32 generator (O'Neill's XSH RR output on a 64-bit linear congruential state), seeded as the
    reference implementation's pcg32_srandom_r: a handful of instructions per 32 random bits, where a
    Mersenne twister costs several times as much. Its sequence is fixed by the seed and the stream. */
class Pcg32
{
public:
    explicit Pcg32 (uint64_t seed, uint64_t stream = defaultStream) noexcept : increment ((stream << 1u) | 1u)
    {
        next();
        state += seed;
        next();
    }

    uint32_t next() noexcept
    {
        const auto previous = state;
        state = previous * multiplier + increment;
        const auto shifted = (uint32_t) (((previous >> 18u) ^ previous) >> 27u);
        const auto rotation = (uint32_t) (previous >> 59u);
        return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    }

private:
    static constexpr uint64_t multiplier = 6364136223846793005u;
    static constexpr uint64_t defaultStream = 0xda3e39cb94b95bdbu >> 1u;

    uint64_t state = 0;
    uint64_t increment;
};
