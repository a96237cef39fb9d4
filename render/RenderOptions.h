#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>
#include <vector>

/** One file to render: where it comes from and where it goes. */
struct RenderJob
{
    std::optional<juce::File> input; // none with the built-in demo signal
    juce::File output;
    int bitsPerSample = 0; // resolved for the output's format
};

/** Everything the command line asks of one run, in the order the jobs are rendered. */
struct RenderOptions
{
    std::vector<RenderJob> jobs;

    /** Plain parameter values by parameter ID, only those given on the command line. */
    std::map<juce::String, float> parameterValues;

    uint32_t seed = 1;
    int blockSize = 512;
    bool dither = true; // TPDF dither for integer outputs, seeded from `seed`

    /** How many files of a batch are rendered at the same time. */
    int parallelJobs = (int) std::max (1u, std::thread::hardware_concurrency());

    std::optional<juce::File> stateToLoad;
    std::optional<juce::File> stateToSave;
    std::optional<juce::File> plot;

    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
};
