/*
 * Runs the processor for an LV2 host and saves and restores its state. connect only keeps
 * pointers; each run first reads the control ports into the parameters, then sends the audio
 * through the processor in bounded pieces. The pending actions and lastRead decide whether a
 * port's value is applied, and the constructor and restore set those actions for the next run to
 * carry out. The valuesOnlyInState mask links the two halves: restore fills it, readControls
 * clears a bit once the port's value takes over, and save stores what is left.
 */
#include "Lv2Plugin.h"

#include "plugin/dsp/SameBits.h"
#include "plugin/state/StateLoader.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// One low bit per control, so seven controls give 127. The shift needs fewer than 32 controls.
constexpr uint32_t everyParameter = (1u << Lv2Ports::numControls) - 1;

std::unique_ptr<VacilloAudioProcessor> createProcessor()
{
    // The AudioProcessor constructor picks up its wrapper type from this setting, so it has to
    // come before make_unique; it is reset afterwards so that no later processor inherits it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<VacilloAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

int pieceLengthFor (std::optional<int64_t> maximumBlockLength)
{
    if (! maximumBlockLength)
        return Lv2Plugin::defaultPieceLength;

    // Compared in 64 bits before the cast, so a huge maximum can't wrap: 256 stays 256, 100000
    // becomes 8192.
    return (int) std::min (*maximumBlockLength, (int64_t) Lv2Plugin::longestPieceLength);
}

/** The block the framework's LV2 client saved: its text form of base64, the byte count, a dot and the
    digits. The count is checked before anything is decoded, since the framework would reserve whatever
    it says. */
juce::Result decodeFrameworkState (const char* text, size_t size, juce::MemoryBlock& block)
{
    // strnlen stops at the terminator or at size, whichever comes first, so text without a
    // terminator is not read past its end.
    const auto encoded = juce::String::fromUTF8 (text, (int) strnlen (text, size));
    const auto count = encoded.upToFirstOccurrenceOf (".", false, false);

    // Nine digits at most keep the count within an int, so getIntValue can't overflow before the
    // comparison.
    if (count.isEmpty() || ! count.containsOnly ("0123456789") || count.length() > 9 ||
        count.getIntValue() > StateLoader::largestTextBytes + 9 || ! block.fromBase64Encoding (encoded))
        return juce::Result::fail ("the framework's saved state is not in its base64 form");

    return juce::Result::ok();
}
} // namespace

Lv2Plugin::Urids::Urids (const LV2_URID_Map& map)
    : atomChunk (map.map (map.handle, LV2_ATOM__Chunk)), atomInt (map.map (map.handle, LV2_ATOM__Int)),
      atomString (map.map (map.handle, LV2_ATOM__String)), logError (map.map (map.handle, LV2_LOG__Error)),
      state (map.map (map.handle, stateKey)), valuesOnlyInState (map.map (map.handle, valuesOnlyInStateKey)),
      frameworkState (map.map (map.handle, frameworkStateKey))
{
}

// Members are initialised in the header's order, which this list relies on: parameters refers into
// processor, and scratch is sized from pieceLength, with room for two channels of one piece.
Lv2Plugin::Lv2Plugin (double rate, const LV2_URID_Map* map, const LV2_Log_Log* hostLog,
                      std::optional<int64_t> maximumBlockLength)
    : processor (createProcessor()), parameters (processor->getParameters()),
      urids (map != nullptr ? std::optional<Urids> (*map) : std::nullopt), log (hostLog), sampleRate (rate),
      pieceLength (pieceLengthFor (maximumBlockLength)), scratch ((size_t) (2 * pieceLength))
{
    jassert (parameters.size() == (int) Lv2Ports::numControls);

    // A fresh instance takes whatever the host's ports hold.
    takeEveryValueFromThePorts (0);
}

void Lv2Plugin::connect (uint32_t port, void* data)
{
    switch (port)
    {
    case Lv2Ports::audioInLeft:
    case Lv2Ports::audioInRight:
        inputs[port - Lv2Ports::audioInLeft] = static_cast<const float*> (data);
        break;
    case Lv2Ports::audioOutLeft:
    case Lv2Ports::audioOutRight:
        outputs[port - Lv2Ports::audioOutLeft] = static_cast<float*> (data);
        break;
    default:
        // Port 5 is controls[1], for example. A port index outside the table is ignored.
        if (Lv2Ports::isControl (port))
            controls[port - Lv2Ports::firstControl] = static_cast<const float*> (data);
    }
}

// pieceLength is the largest block processPiece ever hands over, whatever numSamples a run is
// given.
void Lv2Plugin::activate() { processor->prepareToPlay (sampleRate, pieceLength); }

void Lv2Plugin::deactivate() { processor->releaseResources(); }

void Lv2Plugin::run (uint32_t numSamples)
{
    // Read before the check of the audio ports, so control changes are taken even in a run that
    // has no audio to process.
    readControls();

    if (inputs[0] == nullptr || inputs[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return;

    // With pieces of 4096, a run of 10000 samples is processed as 4096, 4096 and 1808.
    for (uint32_t start = 0; start < numSamples; start += (uint32_t) pieceLength)
        processPiece (start, std::min (numSamples - start, (uint32_t) pieceLength));
}

void Lv2Plugin::readControls()
{
    for (size_t k = 0; k < controls.size(); ++k)
    {
        // The pending action is left in place, so it is carried out in the first run after the
        // port is connected.
        if (controls[k] == nullptr)
            continue;

        const float value = *controls[k];
        const auto action = std::exchange (pending[k], Pending::none);

        // The port's value is only remembered, not applied, so that a later change can be told
        // from it.
        if (action == Pending::adopt)
            lastRead[k] = value;
        else if (action == Pending::apply || ! haveSameBits (value, lastRead[k]))
        {
            lastRead[k] = value;
            // The port now speaks for this parameter, so the next save must not list it. The
            // change is atomic because a host may save while run is working.
            valuesOnlyInState.fetch_and (~(1u << k), std::memory_order_relaxed);
            applyControl (k, value);
        }
    }
}

void Lv2Plugin::applyControl (size_t index, float value)
{
    // A host may write anything into a port; the parameter keeps its value rather than take a NaN.
    if (! std::isfinite (value))
        return;

    // Only the value is set here, atomically: the parameter tree hears of it when the state is saved.
    auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*parameters.getUnchecked ((int) index));
    // A value beyond either end of the range is taken as that end before it is normalised.
    const auto& range = parameter.getNormalisableRange();
    parameter.setValue (parameter.convertTo0to1 (juce::jlimit (range.start, range.end, value)));
}

void Lv2Plugin::processPiece (uint32_t start, uint32_t numSamples)
{
    // The processor works in place, so the input goes to the output buffers first. A host may hand the same
    // buffer in and out; where one channel's input is the other's output, the input goes through scratch.
    float* out[2] = { outputs[0] + start, outputs[1] + start };
    const float* in[2] = { inputs[0] + start, inputs[1] + start };
    const auto bytes = sizeof (float) * numSamples;

    // If the right input is the left output, for example, copying the left channel first would
    // overwrite the right input before it was read.
    if (in[0] == out[1] || in[1] == out[0])
    {
        std::memcpy (scratch.data(), in[0], bytes);
        // The right channel starts pieceLength floats in; numSamples is never more than that, so
        // the halves don't overlap.
        std::memcpy (scratch.data() + pieceLength, in[1], bytes);
        in[0] = scratch.data();
        in[1] = scratch.data() + pieceLength;
    }

    // A channel already in place needs no copy, and memmove allows for buffers that partly
    // overlap.
    for (int c = 0; c < 2; ++c)
        if (in[c] != out[c])
            std::memmove (out[c], in[c], bytes);

    // The buffer only refers to the host's output memory, so the processor's result lands there
    // without another copy.
    juce::AudioBuffer<float> buffer (out, 2, (int) numSamples);
    processor->processBlock (buffer, midi);
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (! urids)
        return LV2_STATE_ERR_NO_FEATURE;

    // The ports' values reach the parameter tree, which is what the processor saves, through the parameters'
    // notifications, which run takes no time for.
    for (auto* parameter : parameters)
        parameter->sendValueChangedMessageToListeners (parameter->getValue());

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    store (handle, urids->state, block.getData(), block.getSize(), urids->atomChunk, flags);

    // Left out when zero, since readState takes a missing mask to mean that the ports hold every
    // value.
    if (const auto onlyInState = (int32_t) valuesOnlyInState.load (std::memory_order_relaxed); onlyInState != 0)
        store (handle, urids->valuesOnlyInState, &onlyInState, sizeof (onlyInState), urids->atomInt, flags);

    return LV2_STATE_SUCCESS;
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (! urids)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock block;
    uint32_t onlyInBlock = 0;
    auto result = readState (retrieve, handle, block, onlyInBlock);

    // A state of port values alone (a host's own preset), or none at all (a host resetting the plug-in): every
    // value is the port's.
    if (result.wasOk() && block.isEmpty())
    {
        takeEveryValueFromThePorts (0);
        return LV2_STATE_SUCCESS;
    }

    if (result.wasOk())
        result = StateLoader (processor->parameterTree).load (block.getData(), (int) block.getSize());

    // Reached from a failed read or a failed load. The pending actions and the mask stay as they
    // were.
    if (result.failed())
    {
        logError ("Vacillo kept its settings: the saved state was not restored: " + result.getErrorMessage());
        return LV2_STATE_ERR_UNKNOWN;
    }

    // Only set after a successful load, so that the next run lays the ports' values over the
    // loaded ones, except where the mask says otherwise.
    takeEveryValueFromThePorts (onlyInBlock);
    return LV2_STATE_SUCCESS;
}

void Lv2Plugin::takeEveryValueFromThePorts (uint32_t exceptThoseOnlyInBlock)
{
    // A mask of 5 (binary 101) makes parameters 0 and 2 adopt and the rest apply.
    for (size_t k = 0; k < pending.size(); ++k)
        pending[k] = (exceptThoseOnlyInBlock >> k) & 1 ? Pending::adopt : Pending::apply;

    valuesOnlyInState.store (exceptThoseOnlyInBlock, std::memory_order_relaxed);
}

juce::Result Lv2Plugin::readState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                   juce::MemoryBlock& block, uint32_t& valuesOnlyInBlock) const
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    if (const void* data = retrieve (handle, urids->state, &size, &type, &flags))
    {
        // restore passes the size on as an int, so a larger block is refused here.
        if (type != urids->atomChunk || size > (size_t) std::numeric_limits<int>::max())
            return juce::Result::fail ("its block is not a chunk of bytes");

        // Copied now because the next retrieve overwrites size and type.
        block.replaceAll (data, size);

        if (const void* mask = retrieve (handle, urids->valuesOnlyInState, &size, &type, &flags);
            mask != nullptr && type == urids->atomInt && size == sizeof (int32_t))
        {
            int32_t bits;
            std::memcpy (&bits, mask, sizeof (bits));
            // Bits beyond the last parameter are dropped. A mask of the wrong type or size never
            // gets here, which leaves the caller's zero.
            valuesOnlyInBlock = (uint32_t) bits & everyParameter;
        }

        return juce::Result::ok();
    }

    if (const void* text = retrieve (handle, urids->frameworkState, &size, &type, &flags))
    {
        if (type != urids->atomString)
            return juce::Result::fail ("the framework's saved state is not text");

        valuesOnlyInBlock = everyParameter;
        return decodeFrameworkState (static_cast<const char*> (text), size, block);
    }

    // Neither key is present: success with an empty block, which restore treats as a reset to the
    // ports.
    return juce::Result::ok();
}

void Lv2Plugin::logError (const juce::String& message) const
{
    // The message goes in as an argument, so a percent sign in it is not read as a format.
    if (log != nullptr && urids)
        log->printf (log->handle, urids->logError, "%s\n", message.toRawUTF8());
}
