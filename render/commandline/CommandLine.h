#pragma once

#include "RenderOptions.h"

#include "plugin/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace CLI
{
class App;
}

/** Reads vacillo-render's arguments, through CLI11, and describes them in its help. Every failure it
    reports is a usage error: it names the option or argument and what is wrong with it. */
class CommandLine
{
public:
    /** Reads the arguments that follow the program's name. */
    juce::Result parse (const juce::StringArray& arguments, RenderOptions& options) const;

    juce::String getHelp() const;

private:
    /** What the options say about the files, before it becomes the jobs. */
    struct FileArguments
    {
        std::vector<std::string> files;
        std::optional<juce::File> folder;
        int bitsPerSample = 0; // 0: each output format's default
        bool demo = false;
    };

    /** The options, reading into `options` and `files`. */
    static std::unique_ptr<CLI::App> createApp (RenderOptions& options, FileArguments& files);
    static void addParameterOption (CLI::App& app, const FloatParameterInfo& parameter, RenderOptions& options);

    static juce::Result makeJobs (const FileArguments& files, RenderOptions& options);
    static juce::Result checkOutputFormats (int bitsPerSample, RenderOptions& options);
    static juce::Result checkFilesDiffer (const RenderOptions& options);
};
