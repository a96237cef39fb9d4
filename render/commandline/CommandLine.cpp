#include "CommandLine.h"

#include "input/InputTypes.h"
#include "output/FileIdentity.h"
#include "output/OutputFormat.h"
#include "plot/ModulationPlot.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace
{
constexpr juce::int64 largestSeed = 4294967295;
constexpr int largestBlockSize = 65536;
constexpr int largestJobCount = 1024;
constexpr std::size_t helpColumnWidth = 30;

/** Breaks a paragraph into lines no wider than the usage lines. */
std::string wrap (const juce::String& paragraph)
{
    constexpr int width = 104;
    juce::String text, line;

    for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", ""))
    {
        if (line.isNotEmpty() && line.length() + 1 + word.length() > width)
            text << line << "\n", line.clear();

        line << (line.isEmpty() ? "" : " ") << word;
    }

    return (text + line + "\n").toStdString();
}

std::string makeUsage()
{
    return "Usage: vacillo-render [options] INPUT OUTPUT\n"
           "  or:  vacillo-render [options] INPUT... -o FOLDER\n"
           "  or:  vacillo-render [options] --demo OUTPUT\n\n" +
           wrap ("Runs the Vacillo effect over audio files. INPUT may be " + InputTypes::describeAll ("or") +
                 ", mono or stereo; OUTPUT is WAV, AIFF or FLAC by its extension, with INPUT's sample rate and "
                 "length. With -o, each INPUT goes to a file of the same name in FOLDER (as WAV where the renderer "
                 "does not write its type).");
}

const char* const exitStatus =
    "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage, 128 + N stopped by signal N\n"
    "(SIGINT, SIGTERM or SIGHUP), which leaves no partial file.";

/** The library's help, with the renderer's own usage lines in place of its generated one. */
class HelpFormatter : public CLI::Formatter
{
public:
    std::string make_usage (const CLI::App*, std::string) const override { return makeUsage(); }
};

juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

juce::String formatNumber (float value)
{
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

/** The file a path names as the system reaches it: its folder resolved by the system, so that a ".." after a
    link leads where the shell's would, above the link's target. Where the folder does not exist, the path
    as it is spelled. */
juce::File fileFromArgument (const std::string& text)
{
    const auto spelled = juce::File::getCurrentWorkingDirectory().getChildFile (fromUtf8 (text));
    const auto slash = text.find_last_of ('/');
    const auto name = slash == std::string::npos ? text : text.substr (slash + 1);

    if (name.empty() || name == "." || name == "..")
        return spelled;

    const auto folder = slash == std::string::npos ? std::string (".") : text.substr (0, std::max<size_t> (slash, 1));
    const std::unique_ptr<char, decltype (&std::free)> resolved (realpath (folder.c_str(), nullptr), &std::free);

    if (resolved == nullptr)
        return spelled;

    const auto resolvedFolder = fromUtf8 (resolved.get());
    return juce::File (resolvedFolder.trimCharactersAtEnd ("/") + "/" + fromUtf8 (name));
}

/** Why the system cannot reach a path that the framework's own paths would reach all the same, dropping a
    ".." after a folder that does not exist, or a slash after a file's name; nothing for any other path. */
juce::String describeUnreachable (const std::string& text)
{
    const auto slash = text.find_last_of ('/');

    if (slash == std::string::npos)
        return {};

    const auto folder = slash + 1 == text.size() ? text : text.substr (0, std::max<size_t> (slash, 1));
    const bool isHidden = folder == text || ("/" + folder + "/").find ("/../") != std::string::npos;
    struct stat status;

    if (! isHidden || ::stat (folder.c_str(), &status) == 0)
        return {};

    return "cannot reach " + fromUtf8 (text) + ": " + juce::String (std::strerror (errno));
}

/** A folder as the system reaches it, every link resolved. */
juce::File folderFromArgument (const std::string& text)
{
    const std::unique_ptr<char, decltype (&std::free)> resolved (realpath (text.c_str(), nullptr), &std::free);
    return resolved != nullptr ? juce::File (fromUtf8 (resolved.get())) : fileFromArgument (text);
}

/** A decimal number taking up the whole text; strtod rather than getFloatValue, which reads "abc" as 0. A
    number too small for a double (1e-320) is as near 0 as it can be, which the range then judges; one too
    large is infinite. */
std::optional<double> parseNumber (const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);

    if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** A check on an option's value: `findProblem` describes what is wrong with the text, or returns nothing.
    The library puts the option's name in front of the description. */
CLI::Validator makeCheck (std::function<juce::String (const juce::String&)> findProblem)
{
    return CLI::Validator ([findProblem] (std::string& text) { return findProblem (fromUtf8 (text)).toStdString(); },
                           {});
}

/** Decimal digits only, rewritten without leading zeros: the library would read "0x10" and "010" as
    hexadecimal and octal. */
CLI::Validator decimal()
{
    return CLI::Validator (
        [] (std::string& text) -> std::string
        {
            if (text.empty() || text.find_first_not_of ("0123456789") != std::string::npos)
                return "'" + text + "' is not a whole number";

            text.erase (0, std::min (text.find_first_not_of ('0'), text.size() - 1));
            return {};
        },
        {});
}

/** A plain value within the parameter's range. Not-a-number is refused, which CLI::Range lets through. */
CLI::Validator plainValue (const FloatParameterInfo& parameter)
{
    const auto rangeText =
        formatNumber (parameter.minimum) + " to " + formatNumber (parameter.maximum) + " " + parameter.unit;

    return makeCheck (
        [&parameter, rangeText] (const juce::String& text) -> juce::String
        {
            const auto number = parseNumber (text.toStdString());

            if (! number.has_value())
                return "'" + text + "' is not a number (range " + rangeText + ")";

            // Compared in single precision, as the parameter holds it, so that "0.1" meets a minimum of 0.1f.
            if (const auto plain = (float) *number; plain < parameter.minimum || plain > parameter.maximum)
                return text + " is out of range (" + rangeText + ")";

            return {};
        });
}

CLI::Validator nonEmpty (const juce::String& what)
{
    return makeCheck ([what] (const juce::String& text) { return text.isEmpty() ? "needs " + what : juce::String(); });
}

/** An option whose value is a file name, relative to the working directory. */
CLI::Option* addFileOption (CLI::App& app, const std::string& name, std::optional<juce::File>& file,
                            const std::string& valueName, const std::string& description)
{
    return app
        .add_option_function<std::string> (
            name, [&file] (const std::string& text) { file = fileFromArgument (text); }, description)
        ->type_name (valueName)
        ->check (nonEmpty ("a file name"))
        ->check (makeCheck ([] (const juce::String& text) { return describeUnreachable (text.toStdString()); }));
}

/** The library's checks, without the description it would add to the option's value name in the help. */
CLI::Validator unlisted (const CLI::Validator& validator) { return validator.description (""); }

/** An option that takes a whole number in decimal, from `smallest` to `largest`. */
template <typename Number>
void addWholeNumberOption (CLI::App& app, const std::string& name, Number& value, const std::string& description,
                           juce::int64 smallest, juce::int64 largest)
{
    app.add_option (name, value, description)
        ->type_name ("N")
        ->transform (decimal())
        ->check (unlisted (CLI::Range (smallest, largest)));
}

/** A rendered file keeps its input's name; types the renderer does not write become WAV. */
juce::File getOutputInFolder (const juce::File& input, const juce::File& folder)
{
    const auto sameName = folder.getChildFile (input.getFileName());
    return OutputFormat::forFile (sameName).has_value() ? sameName : sameName.withFileExtension (".wav");
}

/** "--name=" with nothing after the sign, before "--". This version of the library would take the next
    argument as its value. */
std::optional<juce::String> findEmptyValue (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break;

        if (argument.startsWith ("--") && argument.endsWithChar ('='))
            return argument.dropLastCharacters (1);
    }

    return std::nullopt;
}
} // namespace

juce::Result CommandLine::parse (const juce::StringArray& arguments, RenderOptions& options) const
{
    if (const auto option = findEmptyValue (arguments))
        return juce::Result::fail (*option + ": needs a value");

    FileArguments files;
    const auto app = createApp (options, files);

    std::vector<std::string> texts { "vacillo-render" };
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<const char*> argv;
    for (const auto& text : texts)
        argv.push_back (text.c_str());

    try
    {
        app->parse ((int) argv.size(), argv.data());
    }
    catch (const CLI::CallForHelp&)
    {
        options.showHelp = true;
        return juce::Result::ok();
    }
    catch (const CLI::ParseError& error)
    {
        return juce::Result::fail (fromUtf8 (error.what()));
    }

    if (options.showVersion)
        return juce::Result::ok();

    auto result = makeJobs (files, options);

    if (result.wasOk())
        result = checkOutputFormats (files.bitsPerSample, options);

    return result.wasOk() ? checkFilesDiffer (options) : result;
}

std::unique_ptr<CLI::App> CommandLine::createApp (RenderOptions& options, FileArguments& files)
{
    auto app = std::make_unique<CLI::App> ("", "vacillo-render");
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width (helpColumnWidth);
    app->formatter (formatter);
    app->footer (exitStatus);

    // A repeated option takes its last value; a flag takes no value.
    app->option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();

    app->add_option ("FILES", files.files)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll)->group ({});

    app->option_defaults()->group ("Effect (plain values, snapped to the control's steps; defaults are the plug-in's)");

    for (const auto& parameter : ParameterTable::floats)
        addParameterOption (*app, parameter, options);

    app->option_defaults()->group ("Render");

    addWholeNumberOption (*app, "--seed", options.seed,
                          "random seed, 0 to " + std::to_string (largestSeed) +
                              ", default 1; the same input,\noptions and seed give the same output file",
                          0, largestSeed);

    addWholeNumberOption (*app, "--block-size", options.blockSize,
                          "samples per processing block, 1 to " + std::to_string (largestBlockSize) +
                              ", default 512;\nthe output does not depend on it",
                          1, largestBlockSize);

    addWholeNumberOption (*app, "-j,--jobs", options.parallelJobs,
                          "files of a batch rendered at the same time, 1 to " + std::to_string (largestJobCount) +
                              ";\ndefault: one per processor core",
                          1, largestJobCount);

    app->add_option (
           "--bits", files.bitsPerSample,
           "OUTPUT's sample depth; default 32 (floating point) for WAV,\n24 for AIFF and FLAC, which have no 32")
        ->type_name ("16|24|32")
        ->transform (decimal())
        ->check (unlisted (CLI::IsMember ({ 16, 24, 32 })));

    app->add_option_function<std::string> (
           "--dither", [&options] (const std::string& text) { options.dither = text == "tpdf"; },
           "tpdf (default) adds triangular noise of up to one step before\n16- and 24-bit samples are "
           "rounded, so that the rounding\nleaves noise, not distortion; none rounds plainly.\nFloating point "
           "output is never dithered")
        ->type_name ("tpdf|none")
        ->check (unlisted (CLI::IsMember (std::vector<std::string> { "tpdf", "none" })));

    app->add_option_function<std::string> (
           "-o,--output-folder", [&files] (const std::string& text) { files.folder = folderFromArgument (text); },
           "render each INPUT to a file of the same name in this existing\nfolder")
        ->type_name ("FOLDER")
        ->check (nonEmpty ("a folder name"))
        ->check (unlisted (CLI::ExistingDirectory));

    addFileOption (*app, "--state", options.stateToLoad, "FILE",
                   "load a saved plug-in state before the effect options apply");
    addFileOption (*app, "--save-state", options.stateToSave, "FILE", "save the plug-in state after they apply");
    addFileOption (*app, "--plot", options.plot, "FILE.png",
                   "draw each channel's delay (ms) and gain (dB) over time into a\n" +
                       std::to_string (ModulationPlot::width) + " x " + std::to_string (ModulationPlot::height) +
                       " PNG picture (one INPUT only)");

    app->add_flag ("--demo", files.demo, "render a built-in 10 s stereo tone at 48 kHz instead of INPUT");
    app->add_flag ("-q,--quiet", options.quiet, "no progress bar");
    app->set_help_flag ("-h,--help", "show this help")->group ("Render");
    app->add_flag ("--version", options.showVersion, "show the version");

    return app;
}

void CommandLine::addParameterOption (CLI::App& app, const FloatParameterInfo& parameter, RenderOptions& options)
{
    const auto description = formatNumber (parameter.minimum) + " to " + formatNumber (parameter.maximum) + " " +
                             parameter.unit + ", default " + formatNumber (parameter.defaultValue);

    app.add_option_function<double> (
           parameter.option,
           [&options, &parameter] (double value) { options.parameterValues[parameter.id] = (float) value; },
           description.toStdString())
        ->type_name (parameter.optionValue)
        ->check (plainValue (parameter));
}

juce::Result CommandLine::makeJobs (const FileArguments& arguments, RenderOptions& options)
{
    const auto& names = arguments.files;

    for (const auto& name : names)
    {
        if (name.empty())
            return juce::Result::fail ("an empty file name among INPUT and OUTPUT");

        if (const auto unreachable = describeUnreachable (name); unreachable.isNotEmpty())
            return juce::Result::fail (unreachable);
    }

    if (arguments.folder.has_value())
    {
        if (arguments.demo)
            return juce::Result::fail ("--demo renders into one OUTPUT file, not into a folder (-o)");

        if (names.empty())
            return juce::Result::fail ("expected INPUT... before -o FOLDER (see --help)");

        for (const auto& name : names)
        {
            RenderJob job;
            job.input = fileFromArgument (name);
            job.output = getOutputInFolder (*job.input, *arguments.folder);
            options.jobs.push_back (job);
        }

        return juce::Result::ok();
    }

    if (names.size() != (arguments.demo ? 1u : 2u))
        return juce::Result::fail (
            "expected INPUT and OUTPUT, INPUT... and -o FOLDER, or --demo and OUTPUT (see --help)");

    RenderJob job;

    if (! arguments.demo)
        job.input = fileFromArgument (names.front());

    job.output = fileFromArgument (names.back());
    options.jobs.push_back (job);
    return juce::Result::ok();
}

juce::Result CommandLine::checkOutputFormats (int bitsPerSample, RenderOptions& options)
{
    for (auto& job : options.jobs)
    {
        job.format = OutputFormat::forFile (job.output);

        if (! job.format.has_value())
            return juce::Result::fail ("OUTPUT " + job.output.getFullPathName() +
                                       ": unknown file type; use .wav, .aif, .aiff or .flac");

        job.bitsPerSample = bitsPerSample != 0 ? bitsPerSample : job.format->getDefaultBitDepth();

        if (! job.format->writesBitDepth (job.bitsPerSample))
            return juce::Result::fail ("--bits: " + job.format->create()->getFormatName() + "s take " +
                                       job.format->describeBitDepths() + " bits, not " +
                                       juce::String (job.bitsPerSample));
    }

    if (! options.plot.has_value())
        return juce::Result::ok();

    if (! options.plot->hasFileExtension (".png"))
        return juce::Result::fail ("--plot " + options.plot->getFullPathName() + ": the picture is a PNG file, " +
                                   "so its name must end in .png");

    if (options.jobs.size() > 1)
        return juce::Result::fail ("--plot draws one render; give it one INPUT");

    return juce::Result::ok();
}

juce::Result CommandLine::checkFilesDiffer (const RenderOptions& options)
{
    struct NamedFile
    {
        juce::String name;
        juce::File file;
    };

    std::vector<NamedFile> written, read;

    for (const auto& job : options.jobs)
    {
        written.push_back ({ "OUTPUT", job.output });

        if (job.input.has_value())
            read.push_back ({ "INPUT", *job.input });
    }

    if (options.plot.has_value())
        written.push_back ({ "--plot", *options.plot });

    if (options.stateToSave.has_value())
        written.push_back ({ "--save-state", *options.stateToSave });

    if (options.stateToLoad.has_value())
        read.push_back ({ "--state", *options.stateToLoad });

    // Every file written must differ from every other file named, by what it is on disk, not by its spelling.
    const auto describe = [] (const NamedFile& file) { return file.name + " " + file.file.getFullPathName(); };
    const auto sameFile = [&describe] (const NamedFile& first, const NamedFile& second)
    { return juce::Result::fail (describe (first) + " and " + describe (second) + " are the same file"); };

    std::map<FileIdentity, const NamedFile*> writtenByIdentity;

    for (const auto& file : written)
        if (const auto [entry, isNew] = writtenByIdentity.emplace (FileIdentity (file.file), &file); ! isNew)
            return sameFile (*entry->second, file);

    for (const auto& file : read)
        if (const auto entry = writtenByIdentity.find (FileIdentity (file.file)); entry != writtenByIdentity.end())
            return sameFile (*entry->second, file);

    return juce::Result::ok();
}

juce::String CommandLine::getHelp() const
{
    RenderOptions options;
    FileArguments files;
    return fromUtf8 (createApp (options, files)->help());
}
