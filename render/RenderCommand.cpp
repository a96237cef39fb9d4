#include "RenderCommand.h"

#include "CommandLine.h"
#include "DemoSignalReader.h"
#include "ModulationPlot.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "ProgressBar.h"
#include "Renderer.h"

#include "plugin/StateLoader.h"

#include <iostream>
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
    VacilloAudioProcessor processor;
    const CommandLine commandLine (processor.parameterTree);
    RenderOptions options;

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

    const auto rendered = render (processor, options);
    return rendered.failed() ? fail (rendered, failedToReadOrWrite) : success;
}

juce::Result RenderCommand::render (VacilloAudioProcessor& processor, const RenderOptions& options)
{
    std::unique_ptr<juce::AudioFormatReader> source;
    auto result = openSource (options, source);

    if (result.wasOk())
        result = setUpProcessor (processor, options);

    if (result.failed())
        return result;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::optional<ModulationEnvelope> envelope;

    if (options.plot.has_value())
        envelope.emplace ((int) source->numChannels, source->lengthInSamples, ModulationPlot::getDataWidth(),
                          source->sampleRate);

    std::vector<std::unique_ptr<OutputFile>> outputs;
    outputs.push_back (std::make_unique<OutputFile> (options.output));
    result = renderAudio (processor, *source, options, *outputs.back(), envelope.has_value() ? &*envelope : nullptr);

    if (result.wasOk() && envelope.has_value())
    {
        outputs.push_back (std::make_unique<OutputFile> (*options.plot));
        result = writePlot (*envelope, *outputs.back());
    }

    if (result.wasOk() && options.stateToSave.has_value())
    {
        outputs.push_back (std::make_unique<OutputFile> (*options.stateToSave));
        result = outputs.back()->write (state);
    }

    // Only once everything is complete do the files take their real names.
    for (const auto& output : outputs)
        if (result.wasOk())
            result = output->commit();

    return result;
}

juce::Result RenderCommand::renderAudio (VacilloAudioProcessor& processor, juce::AudioFormatReader& source,
                                         const RenderOptions& options, const OutputFile& audioFile,
                                         ModulationEnvelope* envelope)
{
    auto result = juce::Result::ok();
    auto stream = audioFile.createStream (result);

    if (stream == nullptr)
        return result;

    std::unique_ptr<juce::AudioFormatWriter> writer (OutputFormat::forFile (options.output)
                                                         ->createWriterFor (stream.get(), source.sampleRate,
                                                                            source.numChannels, options.bitsPerSample,
                                                                            {}, flacCompressionLevel));

    if (writer == nullptr)
        return failWithFile (options.output, "cannot write " + juce::String (source.numChannels) + " channels at " +
                                                 juce::String (source.sampleRate) + " Hz in this format");

    stream.release(); // the writer owns it now

    ProgressBar progress (! options.quiet && ProgressBar::isStandardErrorATerminal());
    Renderer renderer (processor, options.blockSize);
    renderer.onProgress = [&progress] (double fraction) { progress.update (fraction); };

    result = renderer.render (source, *writer, envelope);
    writer.reset(); // completes the file's header

    return result.failed() ? failWithFile (options.output, result.getErrorMessage()) : result;
}

juce::Result RenderCommand::writePlot (const ModulationEnvelope& envelope, const OutputFile& plotFile)
{
    const auto png = ModulationPlot::encodePng (ModulationPlot (envelope).draw());

    if (png.isEmpty())
        return failWithFile (plotFile.getTarget(), "cannot encode the picture");

    return plotFile.write (png);
}

juce::Result RenderCommand::openSource (const RenderOptions& options, std::unique_ptr<juce::AudioFormatReader>& source)
{
    if (! options.input.has_value())
    {
        source = std::make_unique<DemoSignalReader>();
        return juce::Result::ok();
    }

    const auto& file = *options.input;

    if (! file.existsAsFile())
        return failWithFile (file, "no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    source.reset (formats.createReaderFor (file));

    if (source == nullptr)
        return failWithFile (file, "cannot read it as audio; WAV, AIFF, FLAC and Ogg Vorbis files are supported");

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
