/*
 * Moves a value between random targets along a squared sine and returns 1 minus that value times
 * amount. The leader starts each movement for its follower too and resets both clocks, so the pair
 * stays in step only with equal speed and sample rate.
 */
#include "Modulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace oracle
{
float Modulator::draw()
{
    const float scale = 1.0f / 2147483648.0f;
    return (float) std::rand() * scale;
}

void Modulator::startMovement()
{
    startValue = targetValue;
    targetValue = draw();
    elapsed = 0.0f;

    if (follower == nullptr)
        return;

    // The follower's target stays within stereo of the leader's and inside 0 to 1: 0.9 with stereo
    // 0.3 allows 0.6 to 1.
    const float sum = targetValue + stereo;
    const float hi = (float) std::min ((double) sum, 1.0);
    const float difference = targetValue - stereo;
    const float lo = (float) std::max ((double) difference, 0.0);
    const float r = draw();

    follower->startValue = follower->targetValue;
    const float width = hi - lo;
    const float scaled = width * r;
    follower->targetValue = scaled + lo;
    follower->elapsed = 0.0f;
}

float Modulator::getNext()
{
    // Speed 2 gives movements of 0.25 seconds, two to a cycle.
    const float length = 1.0f / (speed + speed);

    if (leader == nullptr && elapsed >= length)
        startMovement();

    const double step = 1.0 / (double) sampleRate;
    elapsed = (float) ((double) elapsed + step);

    const float fraction = elapsed / length;
    const float phase = (float) ((double) fraction * 1.5707963267948966);
    const float s = std::sin (phase);

    const float span = targetValue - startValue;
    const float curved = span * s;
    const float shaped = curved * s;
    const float value = shaped + startValue;

    const float depth = value * amount;
    return 1.0f - depth;
}
} // namespace oracle
