/*
 * Sends stereo audio through two modulated delay lines, sample by sample. For each sample the
 * parameters are read and smoothed, then handed to the modulators; after that each channel writes
 * its input, reads two neighbouring delayed samples and mixes them under a gain. prepare has to
 * run before process: until then the smoothers stay at their initial 0, whatever the parameters
 * say.
 */
#include "Engine.h"

#include <cmath>
#include <cstdlib>

namespace oracle
{
namespace
{
constexpr double maximumDelaySeconds = 0.02;
constexpr float fastTime = 0.0025f;
constexpr float slowTime = 0.025f;
constexpr float percent = 0.01f;
} // namespace

Engine::Source::Source (juce::AudioProcessorValueTreeState& parameters, const char* id)
    : parameter (dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id)))
{
}

float Engine::Source::read (bool useCache)
{
    const juce::RangedAudioParameter& ranged = *parameter;

    // NaN is unequal to everything, itself included, so the initial stored value cannot pass for a
    // cached one.
    if (! useCache || parameter->get() != stored)
    {
        stored = parameter->get();
        plain = ranged.convertFrom0to1 (ranged.getValue());
    }

    return plain;
}

Engine::Engine (juce::AudioProcessorValueTreeState& parameters)
    : pitchSpeed (parameters, "pitch speed"), pitchAmount (parameters, "pitch amount"),
      pitchStereo (parameters, "pitch stereo"), dynamicsSpeed (parameters, "dynamics speed"),
      dynamicsAmount (parameters, "dynamics amount"), dynamicsStereo (parameters, "dynamics stereo")
{
    // The links point at this object's own members, so an Engine has to stay where it was
    // constructed.
    dynamicsLeft.follower = &dynamicsRight;
    dynamicsRight.leader = &dynamicsLeft;
    pitchLeft.follower = &pitchRight;
    pitchRight.leader = &pitchLeft;
}

void Engine::seed (uint32_t value) { std::srand (value); }

void Engine::prepare (double sampleRate)
{
    rate = sampleRate;
    const float singleRate = (float) sampleRate;

    for (auto* modulator : { &dynamicsLeft, &dynamicsRight, &pitchLeft, &pitchRight })
        modulator->sampleRate = singleRate;

    // At 44100 Hz this makes 884 slots for delays of up to 882 samples, one short of the 883 at
    // which readAt starts to warn.
    const int length = (int) (maximumDelaySeconds * sampleRate + 2.0);
    left.setLength (length);
    right.setLength (length);

    pitchAmountSmoother.prepare (slowTime, singleRate);
    for (auto* smoother : { &pitchSpeedSmoother, &pitchStereoSmoother, &dynamicsSpeedSmoother, &dynamicsAmountSmoother,
                            &dynamicsStereoSmoother })
        smoother->prepare (fastTime, singleRate);
}

void Engine::updateModulators()
{
    const float sp = pitchSpeedSmoother.process (pitchSpeed.read (cachePlainValues));
    const float ap = pitchAmountSmoother.process (pitchAmount.read (cachePlainValues) * percent);
    const float wp = pitchStereoSmoother.process (pitchStereo.read (cachePlainValues) * percent);
    const float sd = dynamicsSpeedSmoother.process (dynamicsSpeed.read (cachePlainValues));
    const float ad = dynamicsAmountSmoother.process (dynamicsAmount.read (cachePlainValues) * percent);
    const float wd = dynamicsStereoSmoother.process (dynamicsStereo.read (cachePlainValues) * percent);

    // The right modulators get no stereo value, because they have a leader and so never start a
    // movement themselves.
    pitchLeft.speed = sp;
    pitchLeft.amount = ap;
    pitchLeft.stereo = wp;
    pitchRight.speed = sp;
    pitchRight.amount = ap;
    dynamicsLeft.speed = sd;
    dynamicsLeft.amount = ad;
    dynamicsLeft.stereo = wd;
    dynamicsRight.speed = sd;
    dynamicsRight.amount = ad;
}

Engine::Path Engine::runPath (Modulator& pitch, Modulator& dynamics, DelayLine& line, float input)
{
    Path path;
    // Both getNext calls can draw from rand(), so pitch before dynamics, and left path before
    // right, is part of what a seed reproduces.
    const float factor = pitch.getNext();
    line.write (input);
    path.gain = dynamics.getNext();

    // At 44100 Hz a factor of 0.75 gives 0.25 * 882 = 220.5 samples, read at 220 and 221.
    const float fromFactor = 1.0f - factor;
    const double maximumDelay = maximumDelaySeconds * rate;
    path.delay = (float) ((double) fromFactor * maximumDelay);

    path.newer = line.readAt ((int) std::floor (path.delay));
    path.older = line.readAt ((int) std::ceil (path.delay));
    line.advance();
    return path;
}

float Engine::interpolate (const Path& path)
{
    // A delay of 220.25 takes 0.75 of the sample 220 back and 0.25 of the one 221 back. At a whole
    // delay the fraction is 0 and the older sample drops out.
    const float fraction = path.delay - std::floor (path.delay);
    const float newerWeight = 1.0f - fraction;
    const float fromNewer = newerWeight * path.newer;
    const float fromOlder = fraction * path.older;
    const float mixed = fromNewer + fromOlder;
    return path.gain * mixed;
}

void Engine::process (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || numInputs < 1)
        return;

    for (int j = 0; j < numSamples; ++j)
    {
        updateModulators();

        // Both inputs are taken before any output is set, since the block is processed in place.
        // With one input channel, 1 % 1 is 0 and both paths get the same sample.
        const float inputLeft = buffer.getSample (0, j);
        const float inputRight = buffer.getSample (1 % numInputs, j);

        const Path leftPath = runPath (pitchLeft, dynamicsLeft, left, inputLeft);
        const Path rightPath = runPath (pitchRight, dynamicsRight, right, inputRight);

        // The paths have already run here, so the delay lines and modulators move on even when
        // there is no output channel.
        if (numOutputs > 0)
        {
            const float outputLeft = interpolate (leftPath);
            const float outputRight = interpolate (rightPath);

            for (int c = 0; c < numOutputs; ++c)
                buffer.setSample (c, j, c % 2 == 0 ? outputLeft : outputRight);
        }
    }
}
} // namespace oracle
