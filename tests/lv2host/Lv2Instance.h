#pragma once

#include "Lv2Host.h"

#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include <array>
#include <string>
#include <vector>

/** How a host gives the maximum block length among its options. */
enum class BlockLengthOption
{
    int32,    // a 4-byte atom:Int, as LV2 defines it (jalv, Ardour)
    audacity, // an 8-byte atom:Int (a size_t), beside Audacity's other options
    int64,    // an atom:Long
    none,     // options without it, and no promise of bounded blocks
};

using Stereo = std::array<std::vector<float>, 2>;

/** One instance of the host's plug-in with every port connected, driven as a host's audio engine drives
    it: its control ports hold the values the host sets, its audio goes through in blocks of the host's
    length, and its state goes through the plug-in's state interface with the port values beside it, as
    when a host saves and reopens a project. */
class Lv2Instance
{
public:
    Lv2Instance (Lv2Host& host, double sampleRate, int blockLength,
                 BlockLengthOption blockLengthOption = BlockLengthOption::int32);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }

    void activate();

    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;

    /** How the host hands the audio buffers: its own for each port, one buffer in and out for each
        channel, or one channel's input buffer as the other one's output. */
    enum class Buffers
    {
        separate,
        inPlace,
        crossed,
    };

    /** Runs the signal through in blocks of the host's length, and returns what came out. */
    Stereo process (const Stereo& input, Buffers buffers = Buffers::separate);

    /** Runs one block of the host's length on the buffers as they are, as a host's audio thread does. */
    void run();

    /** The instance's state as a host writes it into a project, port values and the plug-in's properties:
        a Turtle document. Empty when lilv gave none. */
    std::string saveState();

    /** Sets the port values and gives the plug-in its properties from a document saveState wrote. False
        when lilv could not read it. */
    bool restoreState (const std::string& text);

    /** The same from a state file in a host's project (Ardour's state.ttl). */
    bool restoreStateFile (const std::string& path);

    /** What the plug-in wrote to the host's log. */
    std::string logged;

private:
    void connectPorts();
    void setFeatures (BlockLengthOption option);
    bool restore (LilvState* state);

    Lv2Host& host;
    const double sampleRate;
    const int blockLength;
    LilvInstance* instance = nullptr;
    bool isActive = false;

    std::vector<float> controls;
    std::array<std::vector<float>, 4> buffers; // audio in left, right, out left, right

    int32_t blockLength32 = 0, sequenceSize = 8192, one = 1;
    int64_t blockLength64 = 0, one64 = 1;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Log_Log log;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;
};
