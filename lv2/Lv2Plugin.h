#pragma once

#include "Lv2MessageThread.h"
#include "Lv2Ports.h"
#include "plugin/PluginProcessor.h"

#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** One instance of the effect in an LV2 host. The host owns the parameters' values: it keeps one in each
    control port, shows, automates and saves them, and each run applies those that changed to the
    processor's parameters before the block, as host automation does in the other formats.

    The state interface stores the processor's saved state (the block the other formats save), for what
    ports do not hold. A state restored into the processor gives way to the ports for every parameter
    whose value the host restored with it; a state saved before the plug-in had control ports (under the
    framework's key) holds values the host has no port for, so the processor keeps those until the host
    changes the port, and saves say so. */
class Lv2Plugin
{
public:
    /** Without a maximum block length from the host, blocks are processed in pieces of this many samples;
        with one, in pieces of at most the host's maximum and at most the longest. The output does not
        depend on it. */
    static constexpr int defaultPieceLength = 4096;
    static constexpr int longestPieceLength = 8192;

    /** The state's keys: the processor's block, which parameters only the block holds, and the key under
        which the framework's LV2 client saved the block before the plug-in had control ports. */
    static constexpr const char* stateKey = VACILLO_LV2_URI "#state";
    static constexpr const char* valuesOnlyInStateKey = VACILLO_LV2_URI "#valuesOnlyInState";
    static constexpr const char* frameworkStateKey = VACILLO_LV2_URI ":StateString";

    /** Without the host's URID map there is no state to save or restore. */
    Lv2Plugin (double sampleRate, const LV2_URID_Map* map, const LV2_Log_Log* log,
               std::optional<int64_t> maximumBlockLength);

    void connect (uint32_t port, void* data);
    void activate();
    void run (uint32_t numSamples);
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    /** What the next run does with a control port's value, whether or not it changed. */
    enum class Pending : uint8_t
    {
        none,
        apply, // the processor takes it
        adopt, // the processor keeps its own value, which a restored state gave it, until the port changes
    };

    /** From the next run on, each parameter takes its port's value, but those whose bit is set, which keep
        the value a restored block gave them until the host changes the port. */
    void takeEveryValueFromThePorts (uint32_t exceptThoseOnlyInBlock);
    void readControls();
    void applyControl (size_t index, float value);
    void processPiece (uint32_t start, uint32_t numSamples);

    /** The processor's state block from either key, and which parameters only the block holds; an empty
        block when the state holds none. */
    juce::Result readState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, juce::MemoryBlock& block,
                            uint32_t& valuesOnlyInBlock) const;
    void logError (const juce::String& message) const;

    struct Urids
    {
        explicit Urids (const LV2_URID_Map& map);
        LV2_URID atomChunk, atomInt, atomString, logError, state, valuesOnlyInState, frameworkState;
    };

    juce::SharedResourcePointer<Lv2MessageThread> messageThread;
    const std::unique_ptr<VacilloAudioProcessor> processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const std::optional<Urids> urids;
    const LV2_Log_Log* const log;
    const double sampleRate;
    const int pieceLength;

    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    std::array<const float*, Lv2Ports::numControls> controls {};
    std::array<float, Lv2Ports::numControls> lastRead {};
    std::array<Pending, Lv2Ports::numControls> pending;

    /** Bit k is set while the processor's value of parameter k came from a restored block that the
        host's port does not hold. */
    std::atomic<uint32_t> valuesOnlyInState { 0 };

    std::vector<float> scratch;
    juce::MidiBuffer midi;
};
