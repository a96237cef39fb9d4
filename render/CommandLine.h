#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Reads vacillo-render's arguments and describes them in its help. Every failure it reports is a usage
    error: it names the option or argument and what is wrong with it. */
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

    static const ParameterOption parameterOptions[];

    static bool takesValue (const juce::String& name);
    juce::Result parseValue (const juce::String& name, const juce::String& value, RenderOptions& options) const;
    juce::Result parseParameter (const ParameterOption& option, const juce::String& value,
                                 RenderOptions& options) const;
    juce::String describeRange (const ParameterOption& option) const;

    static juce::Result parseFiles (const juce::StringArray& positional, RenderOptions& options);
    static juce::Result checkOutputFormat (RenderOptions& options);
    static juce::Result checkFilesDiffer (const RenderOptions& options);

    juce::AudioProcessorValueTreeState& parameters;
};
