#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** Everything the command line asks of one render. */
struct RenderOptions
{
    std::optional<juce::File> input; // none with the built-in demo signal
    juce::File output;

    /** Plain parameter values by parameter ID, only those given on the command line. */
    std::map<juce::String, float> parameterValues;

    uint32_t seed = 1;
    int blockSize = 512;
    int bitsPerSample = 0; // 0: the output format's default

    std::optional<juce::File> stateToLoad;
    std::optional<juce::File> stateToSave;
    std::optional<juce::File> plot;

    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
};
