#pragma once

#include "InputFile.h"
#include "ModulationEnvelope.h"
#include "OutputFile.h"
#include "RenderOptions.h"

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <string>

/** One run of vacillo-render, from its arguments to its exit status. Help and version go to standard
    output, failures to standard error. Everything the run reads is checked before anything is written:
    each output can be written, each input is whole, the state loads. The files of a run are then rendered
    several at a time (as many as --jobs), each by a processor of its own, as if it were the only one. A
    failure stops the run as if the files were rendered one after another: the files before it are written,
    none after it. SIGINT, SIGTERM and SIGHUP stop it alike, and it exits with 128 + the signal's number. */
class RenderCommand
{
public:
    /** Runs with the arguments that follow the program's name; gives its exit status. */
    static int run (const juce::StringArray& arguments);

private:
    using ProgressCallback = std::function<void (juce::int64 samplesDone)>;

    /** What the checks found of one job's input, which its render trusts. */
    struct CheckedInput
    {
        InputFile::Stamp stamp; // which file it is, as it was when checked
        juce::int64 length = 0;
    };

    /** Everything a job renders from besides its options, read once for the whole run. */
    struct Sources
    {
        std::vector<CheckedInput> inputs; // one per job
        std::optional<juce::MemoryBlock> state;
    };

    static juce::Result renderAll (const RenderOptions& options);
    static juce::Result checkOutputs (const RenderOptions& options);
    static juce::Result checkInputs (const RenderOptions& options, Sources& sources);
    static juce::Result checkInput (const RenderJob& job, CheckedInput& checked);
    static juce::Result readState (const juce::File& file, juce::MemoryBlock& state);
    static juce::Result renderJobs (const RenderOptions& options, const Sources& sources);
    /** Renders one file into `outputs`, which take their real names only when committed. */
    static juce::Result render (const RenderJob& job, const CheckedInput& input, const RenderOptions& options,
                                const Sources& sources, const ProgressCallback& onProgress,
                                std::vector<std::unique_ptr<OutputFile>>& outputs);
    static juce::Result renderAudio (VacilloAudioProcessor& processor, juce::AudioFormatReader& source,
                                     const RenderJob& job, const RenderOptions& options, OutputFile& audioFile,
                                     ModulationEnvelope* envelope, const ProgressCallback& onProgress);
    static juce::Result writePlot (const ModulationEnvelope& envelope, OutputFile& plotFile);
    static juce::Result openSource (const RenderJob& job, const CheckedInput& input,
                                    std::unique_ptr<juce::AudioFormatReader>& source);
    static juce::Result setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options,
                                        const Sources& sources);
    static int fail (const juce::Result& result, int status);
    static int stopBySignal (int signal);
};
