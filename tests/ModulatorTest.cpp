/*
 * Checks the random generator against the C library's rand, and the modulator that glides between
 * values drawn from it. A movement lasts 0.5 / speed seconds, and the factor returned is 1 less
 * amount times the current value. In a linked pair the leader draws the targets of both from one
 * shared generator and restarts its follower's clock, so the tests advance the leader before the
 * follower on each sample. Expected targets are worked out from a second generator with the same
 * seed.
 */
#include "plugin/dsp/RandomGenerator.h"
#include "plugin/dsp/RandomModulator.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (RandomGenerator, GivesTheCLibrarySequenceForAnySeed)
{
    // The seeds include both sides of the signed 32-bit limit and the largest unsigned value. The
    // library keeps one global state, so it is reseeded for each generator and the two are drawn
    // in step.
    for (uint32_t seed : { 0u, 1u, 2u, 42u, 127773u, 2147483647u, 2147483648u, 4294967295u })
    {
        RandomGenerator generator (seed);
        ::srand (seed);

        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (generator.next(), ::rand()) << "seed " << seed << ", draw " << i;
    }
}

TEST (RandomGenerator, ReseedingRestartsTheSequence)
{
    RandomGenerator generator (7);
    const int32_t first = generator.next();
    // A second draw moves the generator further on, so the reseeding has to undo more than one
    // step.
    generator.next();

    generator.seed (7);

    EXPECT_EQ (generator.next(), first);
}

namespace
{
// Scales a draw of 0 to 2^31 - 1 to 0 to 1: 2^30 becomes 0.5. The largest draw rounds to 2^31 as a
// float, so 1 itself can occur.
constexpr float drawScale = 1.0f / 2147483648.0f;

// A leader and a follower that point at each other and at the generator beside them, so a copy
// would still point into the original. The sample counts in the tests below rest on the 48000 Hz
// set here.
struct LinkedPair
{
    explicit LinkedPair (uint32_t seed) : generator (seed)
    {
        leader.follower = &follower;
        follower.leader = &leader;
        leader.random = &generator;
        follower.random = &generator;
        for (auto* m : { &leader, &follower })
            m->sampleRate = 48000.0f;
    }

    RandomGenerator generator;
    RandomModulator leader;
    RandomModulator follower;
};
} // namespace

TEST (RandomModulator, StaysAtUnityForTheFirstMovementThenDraws)
{
    LinkedPair pair (3);
    pair.leader.amount = 1.0f;

    // Speed 2: the first movement lasts 0.25 s (within the rounding of the single-precision clock)
    // and is flat at 0.
    int samples = 0;
    // The target leaves 0 on the call that starts the second movement. That call still returns 1,
    // as the new movement sets out from 0. The limit of 20000 ends the loop if no movement ever
    // starts.
    while (pair.leader.targetValue == 0.0f && samples < 20000)
    {
        EXPECT_EQ (pair.leader.getNext(), 1.0f);
        ++samples;
    }

    EXPECT_NEAR (samples, 12000, 12000 / 1000);
}

TEST (RandomModulator, LeaderDrawsItsOwnTargetFirstThenItsFollowers)
{
    LinkedPair pair (11);
    // Past the 0.25 s of a movement at speed 2, so the next call starts a new one.
    pair.leader.elapsed = 1.0f;
    pair.leader.stereo = 0.25f;

    RandomGenerator reference (11);
    const float own = (float) reference.next() * drawScale;
    const float forFollower = (float) reference.next() * drawScale;

    pair.leader.getNext();

    // The follower's window is the leader's target plus or minus stereo, clipped to 0 to 1. With a
    // target of 0.9 it runs from 0.65 to 1, and a draw of 0.5 lands on 0.825.
    const float hi = std::min (own + 0.25f, 1.0f);
    const float lo = std::max (own - 0.25f, 0.0f);
    EXPECT_EQ (pair.leader.targetValue, own);
    EXPECT_EQ (pair.follower.targetValue, (hi - lo) * forFollower + lo);
    EXPECT_EQ (pair.follower.elapsed, 0.0f);
    // Equal next draws show that the new movement used exactly two numbers.
    EXPECT_EQ (pair.generator.next(), reference.next());
}

TEST (RandomModulator, FollowerMatchesLeaderAtStereoZero)
{
    LinkedPair pair (5);
    // The window shrinks to the leader's own target, so the follower's draw no longer matters: (hi
    // - lo) * draw + lo is the target itself.
    pair.leader.stereo = 0.0f;
    for (auto* m : { &pair.leader, &pair.follower })
    {
        m->speed = 9.0f;
        m->amount = 0.8f;
    }

    for (int i = 0; i < 48000; ++i)
    {
        const float leaderValue = pair.leader.getNext();
        ASSERT_EQ (pair.follower.getNext(), leaderValue) << i;
    }
}

TEST (RandomModulator, FollowerGivenItsLeadersSpeedRunsOnItsLeadersClock)
{
    // One pair advances every clock itself; the other lets the follower take its leader's clock and phase, as
    // the processor does. Both get a speed that changes on every sample and restart many times.
    LinkedPair own (21), taken (21);
    // Both pairs have the same seed and so draw the same targets; a stereo above 0 lets the
    // follower's differ from its leader's.
    own.leader.stereo = taken.leader.stereo = 0.7f;

    for (int i = 0; i < 48000 * 3; ++i)
    {
        // Sweeps from 0.1 to just under 20 and starts over about every 6857 samples.
        const float speed = 0.1f + 19.9f * (float) ((i * 7) % 48000) / 48000.0f;
        for (auto* m : { &own.leader, &own.follower, &taken.leader, &taken.follower })
            m->speed = speed;

        const float leadersPhase = own.leader.nextPhase();
        ASSERT_EQ (taken.leader.nextPhase(), leadersPhase);

        ASSERT_EQ (own.follower.nextPhase(), leadersPhase) << i;
        // Stands in for the follower's nextPhase, and comes after the leader's so that it takes
        // over this sample's clock.
        taken.follower.followLeader();
        ASSERT_EQ (taken.follower.elapsed, own.follower.elapsed) << i;
        ASSERT_EQ (taken.follower.factorAt (std::sin (leadersPhase)), own.follower.factorAt (std::sin (leadersPhase)));
    }
}

TEST (RandomModulator, FollowerTargetsStayInsideTheClippedWindow)
{
    LinkedPair pair (9);
    pair.leader.stereo = 0.1f;
    pair.leader.speed = 20.0f;

    for (int i = 0; i < 48000 * 5; ++i)
    {
        pair.leader.getNext();
        pair.follower.getNext();
        // The small margin allows for single-precision rounding at the window's edges.
        ASSERT_LE (std::abs (pair.follower.targetValue - pair.leader.targetValue), 0.1f + 1e-6f);
        ASSERT_GE (pair.follower.targetValue, 0.0f);
        ASSERT_LE (pair.follower.targetValue, 1.0f);
    }
}

TEST (RandomModulator, MovementLengthFollowsSpeed)
{
    struct Case
    {
        float speed;
        int samplesPerMovement;
    };

    // The clock is single precision, so long movements drift by a few samples.
    for (const auto& c : { Case { 20.0f, 1200 }, Case { 2.0f, 12000 }, Case { 0.1f, 240000 } })
    {
        LinkedPair pair (1);
        pair.leader.speed = c.speed;

        std::vector<int> starts;
        float lastTarget = pair.leader.targetValue;
        // Three movements end within the loop, and the ten extra samples leave room for a late
        // third start. At 48000 Hz a movement takes 24000 / speed samples, so 1200 at speed 20. A
        // start is noticed by its changed target, so two equal draws in a row would hide one.
        for (int i = 0; i < c.samplesPerMovement * 3 + 10; ++i)
        {
            pair.leader.getNext();
            if (pair.leader.targetValue != lastTarget)
                starts.push_back (i);
            lastTarget = pair.leader.targetValue;
        }

        ASSERT_EQ (starts.size(), 3u) << c.speed;
        for (size_t k = 1; k < starts.size(); ++k)
            EXPECT_NEAR (starts[k] - starts[k - 1], c.samplesPerMovement, c.samplesPerMovement / 1000) << c.speed;
    }
}

TEST (RandomModulator, RaisingSpeedPastElapsedStartsTheNextMovementAtOnce)
{
    LinkedPair pair (4);
    pair.leader.startValue = 0.2f;
    pair.leader.targetValue = 0.6f;
    pair.leader.elapsed = 0.1f; // halfway through a 0.25 s movement

    pair.leader.speed = 20.0f; // now movements last 0.025 s
    pair.leader.amount = 1.0f;
    const float factor = pair.leader.getNext();

    // The new movement sets out from the old target, 0.6, and not from the value reached on the
    // way there. Its first factor is therefore close to 1 - 0.6 = 0.4.
    EXPECT_EQ (pair.leader.startValue, 0.6f);
    EXPECT_NE (pair.leader.targetValue, 0.6f);
    EXPECT_NEAR (factor, 1.0f - 0.6f, 1e-4f);
}

TEST (RandomModulator, ValueStaysWithinItsEndsAndFullDepthReachesZero)
{
    LinkedPair pair (2);
    pair.leader.amount = 1.0f;
    pair.leader.speed = 20.0f;

    for (int i = 0; i < 48000 * 3; ++i)
    {
        const float factor = pair.leader.getNext();
        ASSERT_GE (factor, 0.0f);
        ASSERT_LE (factor, 1.0f);
    }

    // With both ends at 1 the value is 1 throughout the movement, so full depth gives 1 - 1 * 1 =
    // 0 exactly. It has neither leader nor follower set.
    RandomModulator atTop;
    atTop.random = &pair.generator;
    atTop.startValue = atTop.targetValue = 1.0f;
    atTop.amount = 1.0f;
    EXPECT_EQ (atTop.getNext(), 0.0f);
}
