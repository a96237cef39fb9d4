#include "SmoothedControls.h"

#include "SameBits.h"

#include <utility>

namespace
{

juce::AudioParameterFloat& floatParameter (juce::AudioProcessorValueTreeState& tree, size_t index)
{
    return *dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (ParameterTable::floats[index].id));
}

template <size_t... index>
std::array<ParameterReader, sizeof...(index)> makeReaders (juce::AudioProcessorValueTreeState& tree,
                                                           std::index_sequence<index...>)
{
    return { ParameterReader (floatParameter (tree, index))... };
}

template <size_t... index>
std::array<const juce::AudioParameterFloat*, sizeof...(index)>
parametersOf (const std::array<ParameterReader, sizeof...(index)>& readers, std::index_sequence<index...>)
{
    return { &readers[index].parameter... };
}

/** Whether every parameter still holds the value loaded last, each loaded once, in one expression. */
template <size_t... index>
bool stillHold (const std::array<const juce::AudioParameterFloat*, sizeof...(index)>& parameters,
                const std::array<float, sizeof...(index)>& loaded, std::index_sequence<index...>)
{
    return (haveSameBits (parameters[index]->get(), loaded[index]) && ...);
}

/** What the smoothers' inputs are multiplied by: the table's scale of each parameter. */
const Controls controlScales = []
{
    Controls scales;

    for (size_t k = 0; k < ParameterTable::floats.size(); ++k)
        scales.set (k, ParameterTable::floats[k].scale);

    return scales;
}();
} // namespace

SmoothedControls::SmoothedControls (juce::AudioProcessorValueTreeState& tree, const Smoothers& smoothersToStep)
    : readers (makeReaders (tree, std::make_index_sequence<numControls>())),
      parameters (parametersOf (readers, std::make_index_sequence<numControls>())), smoothers (smoothersToStep)
{
}

void SmoothedControls::prepare (float sampleRate)
{
    for (size_t k = 0; k < numControls; ++k)
    {
        smoothers[k]->coefficient =
            ParameterSmoother::coefficientFor (ParameterTable::floats[k].smoothingSeconds, sampleRate);
        smoothers[k]->isFirstSample = true;
    }
}

// Out of line: the rare step of new values stays out of the way of the common one.
[[gnu::noinline]] Controls SmoothedControls::inputsFor (const std::array<float, numControls>& loaded)
{
    Controls plain;

    for (size_t k = 0; k < numControls; ++k)
        plain.set (k, readers[k].plainValueOf (loaded[k]));

    return plain * controlScales;
}

void SmoothedControls::readAhead (Controls* values, bool* changed, int numSamples)
{
    std::array<float, numControls> loaded;
    Controls output, feedback;
    bool isArmed = false;

    for (size_t k = 0; k < numControls; ++k)
    {
        loaded[k] = readers[k].lastLoaded();
        output.set (k, smoothers[k]->lastOutput);
        feedback.set (k, smoothers[k]->coefficient);
        isArmed = isArmed || smoothers[k]->isFirstSample;
    }

    const auto source = parameters;
    Controls input = inputsFor (loaded);
    bool settled = isSettled && ! isArmed;

    for (int i = 0; i < numSamples; ++i)
    {
        // Each sample loads the six values, and nothing else of the parameters.
        const bool inputsHold = stillHold (source, loaded, std::make_index_sequence<numControls>());

        // Settled smoothers of unchanged inputs would give the modulators the controls they have.
        changed[i] = ! (settled && inputsHold);

        if (! changed[i])
            continue;

        if (! inputsHold) [[unlikely]]
        {
            // This sample's values, read once more: the ones compared may already be out of date.
            for (size_t k = 0; k < numControls; ++k)
                loaded[k] = source[k]->get();

            input = inputsFor (loaded);
        }

        Controls next = ParameterSmoother::glide (input, output, feedback);

        if (isArmed) [[unlikely]]
            for (size_t k = 0; k < numControls; ++k)
                if (smoothers[k]->isFirstSample)
                    next.set (k, input.get (k));

        // A step that left every output as it was will do so again for as long as the inputs hold. Only the
        // stretch's last step is asked: a few more steps of settled smoothers change nothing.
        settled = i + 1 == numSamples && ! isArmed && haveSameBits (next, output);
        isArmed = false;
        output = next;
        values[i] = next;
    }

    // Every stretch has a sample, which took each armed smoother's input as it was.
    for (size_t k = 0; k < numControls; ++k)
    {
        smoothers[k]->lastOutput = output.get (k);
        smoothers[k]->isFirstSample = false;
    }

    isSettled = settled;
}
