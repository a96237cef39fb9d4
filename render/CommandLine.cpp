/*
 * Turns the argument list into RenderOptions, or into a message that says what is wrong.
 * createApp() describes the options to the CLI11 library, with checks that run on a value's text
 * before a callback stores it. parse() runs that description over the arguments, then makes render
 * jobs from the collected file names, settles each job's sample depth and finally compares the
 * files named. Values that need the jobs before they mean anything wait in a FileArguments
 * meanwhile. getHelp() prints the same description, and the parameter tree supplies its ranges and
 * defaults, so help and checks agree.
 */
#include "CommandLine.h"

#include "ModulationPlot.h"
#include "OutputFormat.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
// The largest value of a uint32_t, so the cast that stores the seed loses nothing.
constexpr juce::int64 largestSeed = 4294967295;
constexpr int largestBlockSize = 65536;
constexpr std::size_t helpColumnWidth = 30;

const char* const usage =
    "Usage: vacillo-render [options] INPUT OUTPUT\n"
    "       vacillo-render [options] INPUT... -o FOLDER\n"
    "       vacillo-render [options] --demo OUTPUT\n\n"
    "Runs the Vacillo effect over audio files. INPUT may be WAV, RF64, Wave64, AIFF, CAF, FLAC, Ogg Vorbis\n"
    "or Opus, mono or stereo; OUTPUT is WAV, AIFF or FLAC by its extension, with INPUT's sample rate and\n"
    "length. With -o, each INPUT goes to a file of the same name in FOLDER (as WAV where the renderer does\n"
    "not write its type).\n";

const char* const exitStatus = "Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.";

/** The library's help, with the renderer's own usage lines in place of its generated one. */
class HelpFormatter : public CLI::Formatter
{
public:
    std::string make_usage (const CLI::App*, std::string) const override { return usage; }
};

juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

juce::String formatNumber (float value)
{
    // Zeros go first and the point after them: 0.5 becomes "0.500" and then "0.5", while 10
    // becomes "10.000", "10." and then "10". The point stops the first trim, which keeps the zero
    // of 10.
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::File fileFromArgument (const juce::String& text)
{
    // An absolute path is taken as it is; only a relative one is joined to the working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

/** A decimal number taking up the whole text; strtod rather than getFloatValue, which reads "abc" as 0. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    // strtod sets errno when a number is out of range but never clears it, so an older error would
    // be mistaken for one of its own.
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    // Each test catches something the others miss: for empty text the end pointer equals the start
    // and would pass the comparison, "5x" stops before the x, "1e999" sets errno, and "inf" and
    // "nan" are read without an error.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** A check on an option's value: `findProblem` describes what is wrong with the text, or returns nothing.
    The library puts the option's name in front of the description. */
CLI::Validator makeCheck (std::function<juce::String (const juce::String&)> findProblem)
{
    // An empty string tells the library that the value passed. The check works on a converted
    // copy, so the text that reaches the option's callback is unchanged.
    return CLI::Validator ([findProblem] (std::string& text) { return findProblem (fromUtf8 (text)).toStdString(); },
                           {});
}

/** Decimal digits only: the library would read "0x10" and "010" as hexadecimal and octal. */
CLI::Validator wholeNumber (juce::int64 minimum, juce::int64 maximum)
{
    return makeCheck (
        [minimum, maximum] (const juce::String& text) -> juce::String
        {
            const auto range = "(" + juce::String (minimum) + " to " + juce::String (maximum) + ")";

            // Emptiness is tested apart because containsOnly accepts an empty string. Twelve
            // digits at most always fit in 64 bits, so the conversion below cannot overflow. A
            // minus sign is not a digit, so negative numbers end here as well.
            if (text.isEmpty() || text.length() > 12 || ! text.containsOnly ("0123456789"))
                return "'" + text + "' is not a whole number " + range;

            // For a range of 1 to 65536, the text "65537" gives "65537 is out of range (1 to
            // 65536)".
            if (const auto value = text.getLargeIntValue(); value < minimum || value > maximum)
                return text + " is out of range " + range;

            return {};
        });
}

CLI::Validator oneOf (const juce::StringArray& choices, const juce::String& description)
{
    // The comparison is case-sensitive: "TPDF" does not match "tpdf".
    return makeCheck (
        [choices, description] (const juce::String& text) -> juce::String
        { return choices.contains (text) ? juce::String() : "'" + text + "' is not one of " + description; });
}

CLI::Validator nonEmpty (const juce::String& what)
{
    return makeCheck ([what] (const juce::String& text) { return text.isEmpty() ? "needs " + what : juce::String(); });
}

/** An option whose value is a file name, relative to the working directory. */
CLI::Option* addFileOption (CLI::App& app, const std::string& name, std::optional<juce::File>& file,
                            const std::string& valueName, const std::string& description)
{
    // The callback keeps a reference to `file`, which must therefore outlive the app. It stays
    // without a value when the option is not given, and that is how later code tells.
    return app
        .add_option_function<std::string> (
            name, [&file] (const std::string& text) { file = fileFromArgument (fromUtf8 (text)); }, description)
        ->type_name (valueName)
        ->check (nonEmpty ("a file name"));
}

/** A rendered file keeps its input's name; types the renderer does not write become WAV. */
juce::File getOutputInFolder (const juce::File& input, const juce::File& folder)
{
    // "take.flac" keeps its name, while "take.ogg" becomes "take.wav". So "take.ogg" and
    // "take.wav" rendered into one folder would share an output; checkFilesDiffer() refuses that.
    const auto sameName = folder.getChildFile (input.getFileName());
    return OutputFormat::forFile (sameName) != nullptr ? sameName : sameName.withFileExtension (".wav");
}
} // namespace

// The help lists the options in this order. Each entry's second text must be the ID of a parameter
// in the tree, because the lookups by it are used without a null check.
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

// The steps stop at the first failure. By then the callbacks may have filled part of `options`, so
// a caller should use it only after success.
juce::Result CommandLine::parse (const juce::StringArray& arguments, RenderOptions& options) const
{
    // The library would take the argument after "--name=" as its value.
    for (const auto& argument : arguments)
    {
        // What follows a bare "--" is a file name, even if it looks like an option, so a name such
        // as "--a=" is let through there.
        if (argument == "--")
            break;

        if (argument.startsWith ("--") && argument.endsWithChar ('='))
            return juce::Result::fail (argument.dropLastCharacters (1) + ": needs a value");
    }

    // Declared before the app, whose callbacks refer to it, so that it is destroyed after the app.
    FileArguments files;
    const auto app = createApp (options, files);

    try
    {
        // The library takes the arguments last first.
        std::vector<std::string> reversed;

        for (int i = arguments.size(); --i >= 0;)
            reversed.push_back (arguments[i].toStdString());

        app->parse (std::move (reversed));
    }
    catch (const CLI::CallForHelp&)
    {
        // CallForHelp derives from ParseError, so this handler has to stand before the general
        // one.
        options.showHelp = true;
        return juce::Result::ok();
    }
    catch (const CLI::ParseError& error)
    {
        return juce::Result::fail (fromUtf8 (error.what()));
    }

    // FILES takes the positional arguments, so what remains is an option the app does not know.
    // Only one is named in the message.
    if (const auto unknown = app->remaining(); ! unknown.empty())
        return juce::Result::fail ("unknown option: " + fromUtf8 (unknown.front()) + " (see --help)");

    // This comes before the jobs are made, so that --version needs no file names.
    if (options.showVersion)
        return juce::Result::ok();

    // The order matters: the format check fills in each job's sample depth and needs the jobs to
    // exist, and the comparison of files needs the outputs that makeJobs() worked out.
    auto result = makeJobs (files, options);

    if (result.wasOk())
        result = checkOutputFormats (files.bitsPerSample, options);

    return result.wasOk() ? checkFilesDiffer (options) : result;
}

// The callbacks hold references to `options` and `files`, so both must outlive the returned app.
// option_defaults() affects only options added after it, so moving an option between the calls
// below changes its group in the help and can change how it treats repeats.
std::unique_ptr<CLI::App> CommandLine::createApp (RenderOptions& options, FileArguments& files) const
{
    auto app = std::make_unique<CLI::App> ("", "vacillo-render");
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width (helpColumnWidth);
    app->formatter (formatter);
    app->footer (exitStatus);

    // Unknown options are left over for a message of the renderer's own; a repeated option takes its last
    // value; a flag takes no value.
    app->allow_extras();
    app->option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();

    // File names accumulate instead of following the take-last default just set. The empty group
    // keeps this entry out of the help, where the usage lines already describe it.
    app->add_option ("FILES", files.files)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll)->group ({});

    app->option_defaults()->group ("Effect (plain values, snapped to the control's steps; defaults are the plug-in's)");

    for (const auto& option : parameterOptions)
        addParameterOption (*app, option, options);

    app->option_defaults()->group ("Render");

    // The text is read as 64 bits before the cast because a signed 32-bit conversion could not
    // hold the upper half of the seeds. The check has already run, so the callback sees digits
    // within range.
    app->add_option_function<std::string> (
           "--seed",
           [&options] (const std::string& text) { options.seed = (uint32_t) fromUtf8 (text).getLargeIntValue(); },
           "random seed, 0 to " + std::to_string (largestSeed) +
               ", default 1; the same input,\noptions and seed give the same output file")
        ->type_name ("N")
        ->check (wholeNumber (0, largestSeed));

    app->add_option_function<std::string> (
           "--block-size", [&options] (const std::string& text) { options.blockSize = fromUtf8 (text).getIntValue(); },
           "samples per processing block, 1 to " + std::to_string (largestBlockSize) +
               ", default 512;\nthe output does not depend on it")
        ->type_name ("N")
        ->check (wholeNumber (1, largestBlockSize));

    // Kept with the file arguments rather than in `options`, since the depth is settled for each
    // job by its output's type. Zero there means that the option was not given.
    app->add_option_function<std::string> (
           "--bits", [&files] (const std::string& text) { files.bitsPerSample = fromUtf8 (text).getIntValue(); },
           "OUTPUT's sample depth; default 32 (floating point) for WAV,\n24 for AIFF and FLAC, which have no 32")
        ->type_name ("16|24|32")
        ->check (oneOf ({ "16", "24", "32" }, "16, 24 or 32"));

    // The check lets only two words through, so everything other than "tpdf" here is "none".
    app->add_option_function<std::string> (
           "--dither", [&options] (const std::string& text) { options.dither = text == "tpdf"; },
           "tpdf (default) adds triangular noise of up to one step before\n16- and 24-bit samples are "
           "rounded, so that the rounding\nleaves noise, not distortion; none rounds plainly.\nFloating point "
           "output is never dithered")
        ->type_name ("tpdf|none")
        ->check (oneOf ({ "tpdf", "none" }, "tpdf or none"));

    app->add_option_function<std::string> (
           "-o,--output-folder",
           [&files] (const std::string& text) { files.folder = fileFromArgument (fromUtf8 (text)); },
           "render each INPUT to a file of the same name in this existing\nfolder")
        ->type_name ("FOLDER")
        ->check (nonEmpty ("a folder name"));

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

void CommandLine::addParameterOption (CLI::App& app, const ParameterOption& option, RenderOptions& options) const
{
    // The check below captures this range by value, so it holds its own copy rather than a
    // reference into the parameter.
    const auto& range = parameters.getParameter (option.parameterId)->getNormalisableRange();
    const auto rangeText = describeRange (option);
    // Copied into the callback, which runs during parsing, after this method has returned.
    const juce::String parameterId (option.parameterId);

    const auto checkValue = makeCheck (
        [range, rangeText] (const juce::String& text) -> juce::String
        {
            const auto number = parseNumber (text);

            if (! number.has_value())
                return "'" + text + "' is not a number (range " + rangeText + ")";

            // Compared in single precision, as the parameter holds it, so that "0.1" meets a minimum of 0.1f.
            if (const auto plain = (float) *number; plain < range.start || plain > range.end)
                return text + " is out of range (" + rangeText + ")";

            return {};
        });

    // The value can be dereferenced without a test because checkValue has already parsed the same
    // text. It is stored as a plain value in the parameter's unit, not scaled to 0 to 1, and an
    // option that is not given adds no entry.
    app.add_option_function<std::string> (
           option.name,
           [&options, parameterId] (const std::string& text)
           { options.parameterValues[parameterId] = (float) *parseNumber (fromUtf8 (text)); },
           describeParameter (option).toStdString())
        ->type_name (option.valueName)
        ->check (checkValue);
}

juce::String CommandLine::describeRange (const ParameterOption& option) const
{
    // A range from 0.1 to 10 with the unit "Hz" reads "0.1 to 10 Hz".
    const auto& range = parameters.getParameter (option.parameterId)->getNormalisableRange();
    return formatNumber (range.start) + " to " + formatNumber (range.end) + " " + option.unit;
}

juce::String CommandLine::describeParameter (const ParameterOption& option) const
{
    const auto* parameter = parameters.getParameter (option.parameterId);
    // The parameter keeps its default scaled to 0 to 1, which would mislead in the help: on a
    // linear range of 0 to 100, a stored 0.5 has to be shown as 50.
    const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
    return describeRange (option) + ", default " + formatNumber (defaultValue);
}

// Makes at least one job when it succeeds, which the later checks may count on. With a folder
// there is one job for each INPUT, in the order given; without one there is a single job.
juce::Result CommandLine::makeJobs (const FileArguments& arguments, RenderOptions& options)
{
    const auto& names = arguments.files;

    // FILES has no check of its own, so empty names are refused here, before one is resolved
    // against the working directory.
    for (const auto& name : names)
        if (name.empty())
            return juce::Result::fail ("an empty file name among INPUT and OUTPUT");

    if (arguments.folder.has_value())
    {
        // A demo has no input whose name could be given to the file in the folder.
        if (arguments.demo)
            return juce::Result::fail ("--demo renders into one OUTPUT file, not into a folder (-o)");

        if (names.empty())
            return juce::Result::fail ("expected INPUT... before -o FOLDER (see --help)");

        for (const auto& name : names)
        {
            const auto input = fileFromArgument (fromUtf8 (name));
            options.jobs.push_back ({ input, getOutputInFolder (input, *arguments.folder) });
        }

        return juce::Result::ok();
    }

    // A demo takes just OUTPUT, a plain render INPUT and OUTPUT. Three names without -o are
    // refused rather than guessed at.
    if (names.size() != (arguments.demo ? 1u : 2u))
        return juce::Result::fail (
            "expected INPUT and OUTPUT, INPUT... and -o FOLDER, or --demo and OUTPUT (see --help)");

    RenderJob job;

    // A job without an input is how a demo is marked for the code that follows.
    if (! arguments.demo)
        job.input = fileFromArgument (fromUtf8 (names.front()));

    // The last name is OUTPUT in both cases; for a demo it is also the first.
    job.output = fileFromArgument (fromUtf8 (names.back()));
    options.jobs.push_back (job);
    return juce::Result::ok();
}

juce::Result CommandLine::checkOutputFormats (int bitsPerSample, RenderOptions& options)
{
    for (auto& job : options.jobs)
    {
        const auto format = OutputFormat::forFile (job.output);

        if (format == nullptr)
            return juce::Result::fail ("OUTPUT " + job.output.getFullPathName() +
                                       ": unknown file type; use .wav, .aif, .aiff or .flac");

        // Without --bits each job gets its own type's default, so one batch can hold a 32-bit WAV
        // and a 24-bit FLAC. A given depth applies to every job, so --bits 32 fails the whole
        // batch if one output is a FLAC.
        job.bitsPerSample = bitsPerSample != 0 ? bitsPerSample : OutputFormat::getDefaultBitDepth (*format);

        if (! format->getPossibleBitDepths().contains (job.bitsPerSample))
            return juce::Result::fail ("--bits: " + format->getFormatName() + "s take " +
                                       OutputFormat::describeBitDepths (*format) + " bits, not " +
                                       juce::String (job.bitsPerSample));
    }

    if (! options.plot.has_value())
        return juce::Result::ok();

    // hasFileExtension ignores case, so "curve.PNG" passes as well.
    if (! options.plot->hasFileExtension (".png"))
        return juce::Result::fail ("--plot " + options.plot->getFullPathName() + ": the picture is a PNG file, " +
                                   "so its name must end in .png");

    // The number of jobs counts, not the use of a folder: -o with one INPUT may still have a plot.
    if (options.jobs.size() > 1)
        return juce::Result::fail ("--plot draws one render; give it one INPUT");

    return juce::Result::ok();
}

// Refuses a command that would overwrite one of its own inputs or write two results to one file.
// It compares names before anything is rendered and needs the finished list of jobs.
juce::Result CommandLine::checkFilesDiffer (const RenderOptions& options)
{
    struct NamedFile
    {
        juce::String name;
        juce::File file;
    };

    // Each file keeps the label the user knows it by, so that the message can name both sides of a
    // clash.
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

    // Every file written must differ from every other file named; links are followed.
    std::map<juce::String, const NamedFile*> writtenByPath;
    const auto sameFile = [] (const NamedFile& first, const NamedFile& second)
    {
        return juce::Result::fail (first.name + " and " + second.name +
                                   " are the same file: " + first.file.getFullPathName());
    };

    // emplace leaves an existing entry alone and returns it, which gives the earlier file for the
    // message. The map points into `written`, so nothing may be added to that vector from here on.
    for (const auto& file : written)
        if (const auto [entry, isNew] = writtenByPath.emplace (file.file.getLinkedTarget().getFullPathName(), &file);
            ! isNew)
            return sameFile (*entry->second, file);

    // Files that are read are looked up but not entered, so two of them may be the same file. For
    // "in.wav in.wav" the lookup finds the output and reports that OUTPUT and INPUT are the same
    // file.
    for (const auto& file : read)
        if (const auto entry = writtenByPath.find (file.file.getLinkedTarget().getFullPathName());
            entry != writtenByPath.end())
            return sameFile (*entry->second, file);

    return juce::Result::ok();
}

juce::String CommandLine::getHelp() const
{
    // Both exist only because createApp() binds references to them. Nothing is parsed here, so no
    // callback fills them.
    RenderOptions options;
    FileArguments files;
    return fromUtf8 (createApp (options, files)->help());
}
