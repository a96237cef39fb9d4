#pragma once

class RandomGenerator;

/** A slowly wandering factor just below 1: glides from one random value to the next along a
    sin² curve, and scales the result by a depth. A leader draws its own targets and its
    follower's; a follower only follows. */
class RandomModulator
{
public:
    /** Advances one sample and returns 1 - amount * value. */
    float getNext();

    RandomModulator* leader = nullptr;
    RandomModulator* follower = nullptr;
    float amount = 0.5f;
    float speed = 2.0f;
    float stereo = 0.0f;
    float elapsed = 0.0f;
    float sampleRate = 44100.0f;
    float startValue = 0.0f;
    float targetValue = 0.0f;

    /** Where a leader's draws come from; the owner sets it before the first sample. */
    RandomGenerator* random = nullptr;

private:
    void startMovement();
    float draw();
};
