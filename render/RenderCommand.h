#pragma once

#include "ModulationEnvelope.h"
#include "OutputFile.h"
#include "RenderOptions.h"

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** One run of vacillo-render, from its arguments to its exit status. Help and version go to standard
    output, failures to standard error. */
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
    static juce::Result render (VacilloAudioProcessor& processor, const RenderOptions& options);
    static juce::Result renderAudio (VacilloAudioProcessor& processor, juce::AudioFormatReader& source,
                                     const RenderOptions& options, const OutputFile& audioFile,
                                     ModulationEnvelope* envelope);
    static juce::Result writePlot (const ModulationEnvelope& envelope, const OutputFile& plotFile);
    static juce::Result openSource (const RenderOptions& options, std::unique_ptr<juce::AudioFormatReader>& source);
    static juce::Result setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options);
    static juce::Result loadState (VacilloAudioProcessor& processor, const juce::File& file);
    static int fail (const juce::Result& result, ExitCode code);
};
