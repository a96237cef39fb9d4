#pragma once

#include "ControlLanes.h"
#include "RandomGenerator.h"
#include "RandomModulator.h"

#include <array>
#include <cmath>

/** The four modulators as the signal path runs them: a pitch pair and a dynamics pair, each a leader (the
    left path's) that draws its own targets and its follower's (the right path's). A follower shares its
    leader's clock (the same rate and the same speed on every sample, restarted together), so it takes its
    leader's phase and sine, and only its own targets make its factor. A view over the processor's four,
    made where they run: held in the loop that runs them, it costs nothing. */
class ModulatorPairs
{
public:
    /** A path's two factors for a sample: the pitch factor, which sets its delay, and its gain. */
    struct PathFactors
    {
        float pitch, gain;
    };

    ModulatorPairs (RandomModulator& pitchLeftToRun, RandomModulator& pitchRightToRun,
                    RandomModulator& dynamicsLeftToRun, RandomModulator& dynamicsRightToRun)
        : pitchLeft (pitchLeftToRun), pitchRight (pitchRightToRun), dynamicsLeft (dynamicsLeftToRun),
          dynamicsRight (dynamicsRightToRun)
    {
    }

    /** Links each pair, leader and follower, and gives the leaders their random source. */
    void link (RandomGenerator& random);

    void setSampleRate (float sampleRate);

    /** The smoothed controls: each pair's speed and amount, and its leader's stereo spread. */
    void setControls (const Controls& controls)
    {
        const auto& pitch = controls.pitch;
        const auto& dynamics = controls.dynamics;

        pitchLeft.speed = pitchRight.speed = pitch[0];
        pitchLeft.amount = pitchRight.amount = pitch[1];
        pitchLeft.stereo = pitch[2];
        dynamicsLeft.speed = dynamicsRight.speed = dynamics[0];
        dynamicsLeft.amount = dynamicsRight.amount = dynamics[1];
        dynamicsLeft.stereo = dynamics[2];
    }

    /** Advances all four a sample: the left path's factors and, with two paths, the right path's. The leaders
        go first, pitch before dynamics: a leader whose movement is complete draws its next target and its
        follower's before anything else of the sample. */
    template <size_t numPaths> std::array<PathFactors, numPaths> next()
    {
        const float pitchSine = std::sin (pitchLeft.nextPhase());
        const float dynamicsSine = std::sin (dynamicsLeft.nextPhase());
        pitchRight.followLeader();
        dynamicsRight.followLeader();

        const PathFactors left { pitchLeft.factorAt (pitchSine), dynamicsLeft.factorAt (dynamicsSine) };

        if constexpr (numPaths == 1)
            return { left };
        else
            return { left, { pitchRight.factorAt (pitchSine), dynamicsRight.factorAt (dynamicsSine) } };
    }

private:
    RandomModulator &pitchLeft, &pitchRight, &dynamicsLeft, &dynamicsRight;
};
