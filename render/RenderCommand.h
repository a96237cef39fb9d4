#pragma once

#include "ModulationEnvelope.h"
#include "OutputFile.h"
#include "RenderOptions.h"

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** One run of vacillo-render, from its arguments to its exit status. Help and version go to standard
    output, failures to standard error. The files of a run are rendered several at a time (as many as
    --jobs), each by a processor of its own, as if it were the only one. A failure stops the run as if the
    files were rendered one after another: the files before it are written, none after it. */
class RenderCommand
{
public:
    enum ExitCode
    {
        success = 0,
        failedToReadOrWrite = 1,
        wrongUsage = 2
    };

    /** Runs with the arguments that follow the program's name. */
    static int run (const juce::StringArray& arguments);

private:
    using ProgressCallback = std::function<void (juce::int64 samplesDone)>;

    static juce::Result renderAll (const RenderOptions& options);
    static juce::Result renderJobs (const RenderOptions& options, const std::vector<juce::int64>& lengths);
    static juce::Result measureInputs (const RenderOptions& options, std::vector<juce::int64>& lengths);
    static juce::Result writeState (const RenderOptions& options, OutputFile& stateFile);
    /** Renders one file into `outputs`, which take their real names only when committed. */
    static juce::Result render (const RenderJob& job, const RenderOptions& options, const ProgressCallback& onProgress,
                                std::vector<std::unique_ptr<OutputFile>>& outputs);
    static juce::Result renderAudio (VacilloAudioProcessor& processor, juce::AudioFormatReader& source,
                                     const RenderJob& job, const RenderOptions& options, OutputFile& audioFile,
                                     ModulationEnvelope* envelope, const ProgressCallback& onProgress);
    static juce::Result writePlot (const ModulationEnvelope& envelope, OutputFile& plotFile);
    static juce::Result openSource (const RenderJob& job, std::unique_ptr<juce::AudioFormatReader>& source);
    static juce::Result setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options);
    static juce::Result loadState (VacilloAudioProcessor& processor, const juce::File& file);
    static int fail (const juce::Result& result, ExitCode code);
};
