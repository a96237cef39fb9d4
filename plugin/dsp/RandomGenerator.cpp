#include "RandomGenerator.h"

RandomGenerator::RandomGenerator (uint32_t seedValue) { seed (seedValue); }

void RandomGenerator::seed (uint32_t seedValue)
{
    if (seedValue == 0)
        seedValue = 1;

    // Park-Miller minimal standard steps, computed without overflow as glibc does, on the seed
    // taken as a signed 32-bit number.
    int32_t word = (int32_t) seedValue;
    state[0] = seedValue;

    for (int i = 1; i < degree; ++i)
    {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = (int32_t) (16807 * lo - 2836 * hi);

        if (word < 0)
            word += 2147483647;

        state[(size_t) i] = (uint32_t) word;
    }

    front = separation;
    rear = 0;

    // glibc throws away the first ten rounds of the table.
    for (int i = 0; i < degree * 10; ++i)
        next();
}

int32_t RandomGenerator::next() noexcept
{
    const uint32_t value = state[(size_t) front] += state[(size_t) rear];

    front = front + 1 == degree ? 0 : front + 1;
    rear = rear + 1 == degree ? 0 : rear + 1;

    return (int32_t) (value >> 1);
}
