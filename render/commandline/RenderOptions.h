#pragma once

#include "input/InputFile.h"
#include "output/OutputFormat.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>
#include <vector>

/** One file to render, settled before any render starts: what the command line asks, then what the checks
    found of its input, which the render trusts. */
struct RenderJob
{
    std::optional<juce::File> input; // none with the built-in demo signal
    juce::File output;
    std::optional<OutputFormat> format; // by the output's extension
    int bitsPerSample = 0;              // resolved for the output's format

    InputFile::Stamp stamp; // which file the input is, as it was when checked
    juce::int64 length = 0; // in frames
    int numChannels = 0;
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
