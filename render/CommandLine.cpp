#include "CommandLine.h"

#include "ModulationPlot.h"
#include "OutputFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr juce::int64 largestSeed = 4294967295;
constexpr int largestBlockSize = 65536;

juce::String formatNumber (float value)
{
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::File fileFromArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

/** A decimal number taking up the whole text; strtod rather than getFloatValue, which reads "abc" as 0. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::Result parseInteger (const juce::String& name, const juce::String& text, juce::int64 minimum, juce::int64 maximum,
                           juce::int64& result)
{
    const auto range = "(" + juce::String (minimum) + " to " + juce::String (maximum) + ")";

    if (text.isEmpty() || text.length() > 12 || ! text.containsOnly ("0123456789"))
        return juce::Result::fail (name + ": '" + text + "' is not a whole number " + range);

    result = text.getLargeIntValue();

    if (result < minimum || result > maximum)
        return juce::Result::fail (name + ": " + text + " is out of range " + range);

    return juce::Result::ok();
}

juce::Result parseFile (const juce::String& name, const juce::String& text, std::optional<juce::File>& result)
{
    if (text.isEmpty())
        return juce::Result::fail (name + " needs a file name");

    result = fileFromArgument (text);
    return juce::Result::ok();
}

/** Sets the option when it is one that takes no value. */
bool parseFlag (const juce::String& name, RenderOptions& options, bool& demo)
{
    if (name == "--help")
        options.showHelp = true;
    else if (name == "--version")
        options.showVersion = true;
    else if (name == "--quiet")
        options.quiet = true;
    else if (name == "--demo")
        demo = true;
    else
        return false;

    return true;
}
} // namespace

const CommandLine::ParameterOption CommandLine::parameterOptions[] = {
    { "--pitch-speed", "pitch speed", "HZ", "Hz" },
    { "--pitch-amount", "pitch amount", "PERCENT", "%" },
    { "--pitch-stereo", "pitch stereo", "PERCENT", "%" },
    { "--dynamics-speed", "dynamics speed", "HZ", "Hz" },
    { "--dynamics-amount", "dynamics amount", "PERCENT", "%" },
    { "--dynamics-stereo", "dynamics stereo", "PERCENT", "%" },
};

CommandLine::CommandLine (juce::AudioProcessorValueTreeState& parametersToDescribe) : parameters (parametersToDescribe)
{
}

juce::Result CommandLine::parse (const juce::StringArray& arguments, RenderOptions& options) const
{
    juce::StringArray positional;
    bool demo = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }

        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const bool hasInlineValue = argument.containsChar ('=');

        if (parseFlag (name, options, demo))
        {
            if (hasInlineValue)
                return juce::Result::fail (name + " takes no value");

            continue;
        }

        if (! takesValue (name))
            return juce::Result::fail ("unknown option: " + name + " (see --help)");

        juce::String value;

        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return juce::Result::fail (name + " needs a value (see --help)");

        const auto result = parseValue (name, value, options);

        if (result.failed())
            return result;
    }

    if (options.showHelp || options.showVersion)
        return juce::Result::ok();

    if (demo)
        positional.insert (0, {});

    const auto files = parseFiles (positional, options);

    if (files.failed())
        return files;

    const auto format = checkOutputFormat (options);
    return format.failed() ? format : checkFilesDiffer (options);
}

juce::Result CommandLine::parseValue (const juce::String& name, const juce::String& value, RenderOptions& options) const
{
    for (const auto& option : parameterOptions)
        if (name == option.name)
            return parseParameter (option, value, options);

    juce::int64 number = 0;

    if (name == "--seed")
    {
        const auto result = parseInteger (name, value, 0, largestSeed, number);
        options.seed = (uint32_t) number;
        return result;
    }

    if (name == "--block-size")
    {
        const auto result = parseInteger (name, value, 1, largestBlockSize, number);
        options.blockSize = (int) number;
        return result;
    }

    if (name == "--bits")
    {
        if (value != "16" && value != "24" && value != "32")
            return juce::Result::fail ("--bits: '" + value + "' is not one of 16, 24 or 32");

        options.bitsPerSample = value.getIntValue();
        return juce::Result::ok();
    }

    if (name == "--state")
        return parseFile (name, value, options.stateToLoad);

    if (name == "--save-state")
        return parseFile (name, value, options.stateToSave);

    if (name == "--plot")
        return parseFile (name, value, options.plot);

    jassertfalse; // takesValue() and this function disagree
    return juce::Result::fail ("unknown option: " + name);
}

bool CommandLine::takesValue (const juce::String& name)
{
    for (const auto& option : parameterOptions)
        if (name == option.name)
            return true;

    return juce::StringArray { "--seed", "--block-size", "--bits", "--state", "--save-state", "--plot" }.contains (
        name);
}

juce::Result CommandLine::parseParameter (const ParameterOption& option, const juce::String& value,
                                          RenderOptions& options) const
{
    const auto number = parseNumber (value);

    if (! number.has_value())
        return juce::Result::fail (juce::String (option.name) + ": '" + value + "' is not a number (range " +
                                   describeRange (option) + ")");

    // Compared in single precision, as the parameter holds it, so that "0.1" meets a minimum of 0.1f.
    const auto plain = (float) *number;
    const auto& range = parameters.getParameter (option.parameterId)->getNormalisableRange();

    if (plain < range.start || plain > range.end)
        return juce::Result::fail (juce::String (option.name) + ": " + value + " is out of range (" +
                                   describeRange (option) + ")");

    options.parameterValues[option.parameterId] = plain;
    return juce::Result::ok();
}

juce::String CommandLine::describeRange (const ParameterOption& option) const
{
    const auto& range = parameters.getParameter (option.parameterId)->getNormalisableRange();
    return formatNumber (range.start) + " to " + formatNumber (range.end) + " " + option.unit;
}

juce::Result CommandLine::parseFiles (const juce::StringArray& positional, RenderOptions& options)
{
    if (positional.size() != 2)
        return juce::Result::fail ("expected INPUT and OUTPUT, or --demo and OUTPUT (see --help)");

    for (const auto& argument : positional)
        if (argument.startsWith ("-") && argument.length() > 1)
            return juce::Result::fail ("unknown option: " + argument + " (see --help)");

    if (positional[1].isEmpty())
        return juce::Result::fail ("OUTPUT needs a file name");

    if (positional[0].isNotEmpty())
        options.input = fileFromArgument (positional[0]);

    options.output = fileFromArgument (positional[1]);
    return juce::Result::ok();
}

juce::Result CommandLine::checkOutputFormat (RenderOptions& options)
{
    const auto format = OutputFormat::forFile (options.output);

    if (format == nullptr)
        return juce::Result::fail ("OUTPUT " + options.output.getFullPathName() +
                                   ": unknown file type; use .wav, .aif, .aiff or .flac");

    if (options.bitsPerSample == 0)
        options.bitsPerSample = OutputFormat::getDefaultBitDepth (*format);

    if (! format->getPossibleBitDepths().contains (options.bitsPerSample))
        return juce::Result::fail ("--bits: " + format->getFormatName() + "s take " +
                                   OutputFormat::describeBitDepths (*format) + " bits, not " +
                                   juce::String (options.bitsPerSample));

    if (options.plot.has_value() && ! options.plot->hasFileExtension (".png"))
        return juce::Result::fail ("--plot " + options.plot->getFullPathName() + ": the picture is a PNG file, " +
                                   "so its name must end in .png");

    return juce::Result::ok();
}

juce::Result CommandLine::checkFilesDiffer (const RenderOptions& options)
{
    struct NamedFile
    {
        juce::String name;
        std::optional<juce::File> file;
    };

    // Files the render writes come first: each must differ from every file named before it.
    const NamedFile files[] = { { "OUTPUT", options.output },
                                { "--plot", options.plot },
                                { "--save-state", options.stateToSave },
                                { "INPUT", options.input },
                                { "--state", options.stateToLoad } };
    const int numWritten = 3;

    for (int i = 0; i < numWritten; ++i)
        for (int j = i + 1; j < (int) std::size (files); ++j)
            if (files[i].file.has_value() && files[j].file.has_value() &&
                files[i].file->getLinkedTarget() == files[j].file->getLinkedTarget())
                return juce::Result::fail (files[i].name + " and " + files[j].name +
                                           " are the same file: " + files[i].file->getFullPathName());

    return juce::Result::ok();
}

juce::String CommandLine::getHelp() const
{
    juce::String help;
    help << "Usage: vacillo-render [options] INPUT OUTPUT\n"
         << "       vacillo-render [options] --demo OUTPUT\n\n"
         << "Runs the Vacillo effect over an audio file. INPUT may be WAV, AIFF, FLAC or Ogg Vorbis, mono or\n"
         << "stereo; OUTPUT is WAV, AIFF or FLAC by its extension, with INPUT's sample rate and length.\n\n"
         << "Effect (plain values, snapped to the control's steps; defaults are the plug-in's):\n";

    for (const auto& option : parameterOptions)
    {
        const auto defaultValue =
            parameters.getParameter (option.parameterId)
                ->convertFrom0to1 (parameters.getParameter (option.parameterId)->getDefaultValue());
        help << "  " << (juce::String (option.name) + " " + option.valueName).paddedRight (' ', 28)
             << describeRange (option) << ", default " << formatNumber (defaultValue) << "\n";
    }

    help << "\nRender:\n"
         << "  --seed N                    random seed, 0 to " << largestSeed << ", default 1; the same input,\n"
         << "                              options and seed give the same output file\n"
         << "  --block-size N              samples per processing block, 1 to " << largestBlockSize
         << ", default 512;\n"
         << "                              the output does not depend on it\n"
         << "  --bits 16|24|32             OUTPUT's sample depth; default 32 (floating point) for WAV,\n"
         << "                              24 for AIFF and FLAC, which have no 32\n"
         << "  --state FILE                load a saved plug-in state before the effect options apply\n"
         << "  --save-state FILE           save the plug-in state after they apply\n"
         << "  --plot FILE.png             draw each channel's delay (ms) and gain (dB) over time into a\n"
         << "                              " << ModulationPlot::width << " x " << ModulationPlot::height
         << " PNG picture\n"
         << "  --demo                      render a built-in 10 s stereo tone at 48 kHz instead of INPUT\n"
         << "  --quiet                     no progress bar\n"
         << "  --help                      show this help\n"
         << "  --version                   show the version\n\n"
         << "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n";
    return help;
}
