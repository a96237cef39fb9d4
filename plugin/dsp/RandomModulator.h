#pragma once

#include "SameBits.h"

#include <cmath>

class RandomGenerator;

/** A slowly wandering factor just below 1: glides from one random value to the next along a
    sin² curve, and scales the result by a depth. A leader draws its own targets and its
    follower's; a follower only follows.

    getNext is the whole step. Its parts are public too, so that an owner can advance several
    modulators side by side: nextPhase, then the single-precision sine of that phase, then factorAt; and a
    follower whose clock runs with its leader's, followLeader and its leader's sine. */
class RandomModulator
{
public:
    /** Advances one sample and returns 1 - amount * value. */
    float getNext() { return factorAt (std::sin (nextPhase())); }

    /** Advances one sample and returns the phase of the movement, 0 to π/2. A leader whose movement
        is complete first starts the next one, for itself and its follower. */
    float nextPhase()
    {
        // Starting a movement changes neither the speed nor the length of a movement.
        const float movementSeconds = movementLength();

        if (leader == nullptr && elapsed >= movementSeconds)
            startMovement();

        elapsed = (float) ((double) elapsed + secondsPerSample());
        return (float) ((double) (elapsed / movementSeconds) * 1.5707963267948966);
    }

    /** Advances a follower whose owner gives it its leader's rate and, on every sample, its leader's speed:
        restarted together and advanced by the same step, its clock is its leader's, and so its phase. Called
        after the leader has advanced. */
    void followLeader() { elapsed = leader->elapsed; }

    /** The factor for the sine of the phase. */
    float factorAt (float s) const
    {
        const float value = (targetValue - startValue) * s * s + startValue;
        return 1.0f - value * amount;
    }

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

    // The speed and the rate change far more rarely than samples pass, so their quotients are kept
    // for the values (compared bit for bit) they were computed from.

    float movementLength()
    {
        if (! haveSameBits (speed, lengthSpeed))
        {
            lengthSpeed = speed;
            length = 1.0f / (speed + speed);
        }
        return length;
    }

    double secondsPerSample()
    {
        if (! haveSameBits (sampleRate, stepRate))
        {
            stepRate = sampleRate;
            step = 1.0 / (double) sampleRate;
        }
        return step;
    }

    float lengthSpeed = speed;
    float length = 1.0f / (speed + speed);
    float stepRate = sampleRate;
    double step = 1.0 / (double) sampleRate;
};
