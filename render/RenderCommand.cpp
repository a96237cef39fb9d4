#include "RenderCommand.h"

#include "CommandLine.h"
#include "DemoSignalReader.h"
#include "ModulationPlot.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "ProgressBar.h"
#include "Renderer.h"
#include "SndfileReader.h"

#include "plugin/StateLoader.h"

#include <iostream>
#include <numeric>
#include <optional>

namespace
{
constexpr int flacCompressionLevel = 5; // libFLAC's own default; the other formats ignore it
constexpr juce::int64 largestStateFileBytes = 1 << 20;

juce::Result failWithFile (const juce::File& file, const juce::String& problem)
{
    return juce::Result::fail (file.getFullPathName() + ": " + problem);
}
} // namespace

int RenderCommand::run (const juce::StringArray& arguments)
{
    RenderOptions options;
    VacilloAudioProcessor parameterSource;
    const CommandLine commandLine (parameterSource.parameterTree);

    if (const auto parsed = commandLine.parse (arguments, options); parsed.failed())
        return fail (parsed, wrongUsage);

    if (options.showHelp)
    {
        std::cout << commandLine.getHelp();
        return success;
    }

    if (options.showVersion)
    {
        std::cout << "vacillo-render " << JucePlugin_VersionString << std::endl;
        return success;
    }

    const auto rendered = renderAll (options);
    return rendered.failed() ? fail (rendered, failedToReadOrWrite) : success;
}

juce::Result RenderCommand::renderAll (const RenderOptions& options)
{
    // Every input is opened before anything is written; together they are the whole of the progress bar.
    std::vector<juce::int64> lengths;
    auto result = measureInputs (options, lengths);

    std::optional<OutputFile> stateFile;

    if (result.wasOk() && options.stateToSave.has_value())
        result = writeState (options, stateFile.emplace (*options.stateToSave));

    const auto totalSamples =
        juce::jmax ((juce::int64) 1, std::accumulate (lengths.begin(), lengths.end(), (juce::int64) 0));
    ProgressBar progress (! options.quiet && ProgressBar::isStandardErrorATerminal());
    juce::int64 samplesBefore = 0;

    for (size_t i = 0; i < options.jobs.size() && result.wasOk(); ++i)
    {
        result = render (options.jobs[i], options,
                         [&] (juce::int64 samplesDone)
                         { progress.update ((double) (samplesBefore + samplesDone) / (double) totalSamples); });
        samplesBefore += lengths[i];
    }

    // The state is saved only with every file rendered.
    return result.wasOk() && stateFile.has_value() ? stateFile->commit() : result;
}

juce::Result RenderCommand::measureInputs (const RenderOptions& options, std::vector<juce::int64>& lengths)
{
    for (const auto& job : options.jobs)
    {
        std::unique_ptr<juce::AudioFormatReader> source;

        if (const auto opened = openSource (job, source); opened.failed())
            return opened;

        if (const auto fits = OutputFormat::checkLength (job.output, (int) source->numChannels, job.bitsPerSample,
                                                         source->lengthInSamples);
            fits.failed())
            return fits;

        lengths.push_back (source->lengthInSamples);
    }

    return juce::Result::ok();
}

juce::Result RenderCommand::writeState (const RenderOptions& options, const OutputFile& stateFile)
{
    VacilloAudioProcessor processor;
    const auto result = setUpProcessor (processor, options);

    if (result.failed())
        return result;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return stateFile.write (state);
}

juce::Result RenderCommand::render (const RenderJob& job, const RenderOptions& options,
                                    const ProgressCallback& onProgress)
{
    // A processor of its own, so that each file sounds as it would rendered alone.
    VacilloAudioProcessor processor;
    std::unique_ptr<juce::AudioFormatReader> source;
    auto result = openSource (job, source);

    if (result.wasOk())
        result = setUpProcessor (processor, options);

    if (result.failed())
        return result;

    std::optional<ModulationEnvelope> envelope;

    if (options.plot.has_value())
        envelope.emplace ((int) source->numChannels, source->lengthInSamples, ModulationPlot::getDataWidth(),
                          source->sampleRate);

    std::vector<std::unique_ptr<OutputFile>> outputs;
    outputs.push_back (std::make_unique<OutputFile> (job.output));
    result = renderAudio (processor, *source, job, options, *outputs.back(),
                          envelope.has_value() ? &*envelope : nullptr, onProgress);

    // A file that stopped short of its announced length says so itself, with its name and its frames.
    if (const auto* file = dynamic_cast<const SndfileReader*> (source.get()); file != nullptr && result.failed())
        if (file->getProblem().isNotEmpty())
            result = juce::Result::fail (file->getProblem());

    if (result.wasOk() && envelope.has_value())
    {
        outputs.push_back (std::make_unique<OutputFile> (*options.plot));
        result = writePlot (*envelope, *outputs.back());
    }

    // Only once everything is complete do the files take their real names.
    for (const auto& output : outputs)
        if (result.wasOk())
            result = output->commit();

    return result;
}

juce::Result RenderCommand::renderAudio (VacilloAudioProcessor& processor, juce::AudioFormatReader& source,
                                         const RenderJob& job, const RenderOptions& options,
                                         const OutputFile& audioFile, ModulationEnvelope* envelope,
                                         const ProgressCallback& onProgress)
{
    auto result = juce::Result::ok();
    auto stream = audioFile.createStream (result);

    if (stream == nullptr)
        return result;

    std::unique_ptr<juce::AudioFormatWriter> writer (OutputFormat::forFile (job.output)
                                                         ->createWriterFor (stream.get(), source.sampleRate,
                                                                            source.numChannels, job.bitsPerSample, {},
                                                                            flacCompressionLevel));

    if (writer == nullptr)
        return failWithFile (job.output, "cannot write " + juce::String (source.numChannels) + " channels at " +
                                             juce::String (source.sampleRate) + " Hz in this format");

    stream.release(); // the writer owns it now

    Renderer renderer (processor, options.blockSize);
    renderer.onProgress = onProgress;

    if (options.dither)
        renderer.ditherSeed = options.seed;

    result = renderer.render (source, *writer, envelope);
    writer.reset(); // completes the file's header

    return result.failed() ? failWithFile (job.output, result.getErrorMessage()) : result;
}

juce::Result RenderCommand::writePlot (const ModulationEnvelope& envelope, const OutputFile& plotFile)
{
    const auto png = ModulationPlot::encodePng (ModulationPlot (envelope).draw());

    if (png.isEmpty())
        return failWithFile (plotFile.getTarget(), "cannot encode the picture");

    return plotFile.write (png);
}

juce::Result RenderCommand::openSource (const RenderJob& job, std::unique_ptr<juce::AudioFormatReader>& source)
{
    if (! job.input.has_value())
    {
        source = std::make_unique<DemoSignalReader>();
        return juce::Result::ok();
    }

    const auto& file = *job.input;

    if (! file.existsAsFile())
        return failWithFile (file, "no such file");

    auto opened = juce::Result::ok();
    source = SndfileReader::open (file, opened);

    if (source == nullptr)
        return failWithFile (file, opened.getErrorMessage());

    if (source->numChannels != 1 && source->numChannels != 2)
        return failWithFile (file, "has " + juce::String (source->numChannels) +
                                       " channels; only mono and stereo files can be rendered");

    if (source->sampleRate <= 0.0)
        return failWithFile (file, "has no valid sample rate");

    return juce::Result::ok();
}

juce::Result RenderCommand::setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options)
{
    if (options.stateToLoad.has_value())
    {
        const auto loaded = loadState (processor, *options.stateToLoad);

        if (loaded.failed())
            return loaded;
    }

    // As a host sets a parameter, so the framework snaps the value to the control's steps.
    for (const auto& [id, value] : options.parameterValues)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setRandomSeed (options.seed);
    return juce::Result::ok();
}

juce::Result RenderCommand::loadState (VacilloAudioProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        return failWithFile (file, "no such file");

    if (file.getSize() > largestStateFileBytes)
        return failWithFile (file, "too large to be a saved Vacillo state");

    juce::MemoryBlock block;

    if (! file.loadFileAsData (block))
        return failWithFile (file, "cannot read the file");

    // The same loader as the plug-in's, which a host calls without asking why a block was refused.
    const auto loaded = StateLoader (processor.parameterTree).load (block.getData(), (int) block.getSize());
    return loaded.failed() ? failWithFile (file, loaded.getErrorMessage()) : loaded;
}

int RenderCommand::fail (const juce::Result& result, ExitCode code)
{
    std::cerr << "vacillo-render: " << result.getErrorMessage() << std::endl;
    return code;
}
