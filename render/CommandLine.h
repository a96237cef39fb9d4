#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace CLI
{
class App;
}

/** Reads vacillo-render's arguments, through CLI11, and describes them in its help. Every failure it
    reports is a usage error: it names the option or argument and what is wrong with it. */
class CommandLine
{
public:
    /** The effect options take their ranges and defaults from these parameters. */
    explicit CommandLine (juce::AudioProcessorValueTreeState& parameters);

    /** Reads the arguments that follow the program's name. */
    juce::Result parse (const juce::StringArray& arguments, RenderOptions& options) const;

    juce::String getHelp() const;

private:
    struct ParameterOption
    {
        const char* name;
        const char* parameterId;
        const char* valueName;
        const char* unit;
    };

    /** What the options say about the files, before it becomes the jobs. */
    struct FileArguments
    {
        std::vector<std::string> files;
        std::optional<juce::File> folder;
        int bitsPerSample = 0; // 0: each output format's default
        bool demo = false;
    };

    static const ParameterOption parameterOptions[];

    /** The options, reading into `options` and `files`. */
    std::unique_ptr<CLI::App> createApp (RenderOptions& options, FileArguments& files) const;
    void addParameterOption (CLI::App& app, const ParameterOption& option, RenderOptions& options) const;
    juce::String describeRange (const ParameterOption& option) const;
    juce::String describeParameter (const ParameterOption& option) const;

    static juce::Result makeJobs (const FileArguments& files, RenderOptions& options);
    static juce::Result checkOutputFormats (int bitsPerSample, RenderOptions& options);
    static juce::Result checkFilesDiffer (const RenderOptions& options);

    juce::AudioProcessorValueTreeState& parameters;
};
