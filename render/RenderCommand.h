#pragma once

#include "commandline/RenderOptions.h"
#include "input/SourceReader.h"
#include "output/OutputFile.h"
#include "plot/ModulationEnvelope.h"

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

    /** The saved state every job's processor starts from, read once; none without --state. */
    using State = std::optional<juce::ValueTree>;

    static juce::Result renderAll (RenderOptions& options);
    static juce::Result checkOutputs (const RenderOptions& options);
    static juce::Result checkInput (RenderJob& job);
    static juce::Result readState (const juce::File& file, VacilloAudioProcessor& processor, State& state);
    static juce::Result renderJobs (const RenderOptions& options, const State& state);
    /** Renders one file into `outputs`, which take their real names only when committed. */
    static juce::Result render (const RenderJob& job, const RenderOptions& options, const State& state,
                                const ProgressCallback& onProgress, std::vector<std::unique_ptr<OutputFile>>& outputs);
    static juce::Result renderAudio (VacilloAudioProcessor& processor, SourceReader& source, const RenderJob& job,
                                     const RenderOptions& options, OutputFile& audioFile, ModulationEnvelope* envelope,
                                     const ProgressCallback& onProgress);
    static juce::Result writePlot (const ModulationEnvelope& envelope, OutputFile& plotFile);
    static juce::Result openSource (const RenderJob& job, std::unique_ptr<SourceReader>& source);
    static void setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options, const State& state);
    static int fail (const juce::Result& result, int status);
    static int stopBySignal (int signal);
};
