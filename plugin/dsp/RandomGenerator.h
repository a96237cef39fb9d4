#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** The C library's additive-feedback generator (glibc's rand() after srand(seed)), as a private,
    lock-free object: the C library's rand() takes a lock on every call, which the audio thread
    must never do. */
class RandomGenerator
{
public:
    explicit RandomGenerator (uint32_t seed = 1);

    /** Restarts the sequence exactly as srand (seed) does. */
    void seed (uint32_t seed);

    /** The next value, 0 to 2^31 - 1, exactly what rand() would return. */
    int32_t next() noexcept;

private:
    static constexpr int degree = 31;
    static constexpr int separation = 3;

    std::array<uint32_t, degree> state {};
    int front = separation;
    int rear = 0;
};
