/*
 * Starts each glide at the previous target, drawing the leader's new target before its follower's.
 */
#include "RandomModulator.h"

#include "RandomGenerator.h"

#include <algorithm>
#include <cmath>

void RandomModulator::startMovement()
{
    startValue = targetValue;
    targetValue = draw();
    elapsed = 0.0f;

    if (follower == nullptr)
        return;

    // Target 0.9 with stereo 0.3 gives 0.6 to 1; r = 0.5 then lands on 0.8.
    const float hi = (float) std::min ((double) (targetValue + stereo), 1.0);
    const float lo = (float) std::max ((double) (targetValue - stereo), 0.0);
    const float r = draw();

    follower->startValue = follower->targetValue;
    follower->targetValue = (hi - lo) * r + lo;
    follower->elapsed = 0.0f;
}

// The largest draws round up to 2^31 as floats, so exactly 1 can occur.
float RandomModulator::draw() { return (float) random->next() * (1.0f / 2147483648.0f); }
