/*
 * Wires up the four modulators, which need their links and random source before the first sample.
 */
#include "ModulatorPairs.h"

void ModulatorPairs::link (RandomGenerator& random)
{
    pitchLeft.follower = &pitchRight;
    pitchRight.leader = &pitchLeft;
    dynamicsLeft.follower = &dynamicsRight;
    dynamicsRight.leader = &dynamicsLeft;

    // One generator serves both pairs, so the order of draws decides which value each gets.
    for (auto* modulator : { &pitchLeft, &pitchRight, &dynamicsLeft, &dynamicsRight })
        modulator->random = &random;
}

void ModulatorPairs::setSampleRate (float sampleRate)
{
    for (auto* modulator : { &pitchLeft, &pitchRight, &dynamicsLeft, &dynamicsRight })
        modulator->sampleRate = sampleRate;
}
