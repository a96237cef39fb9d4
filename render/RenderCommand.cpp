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
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace
{
constexpr int flacCompressionLevel = 5; // libFLAC's own default; the other formats ignore it
constexpr juce::int64 largestStateFileBytes = 1 << 20;

/** A file of a batch, rendered and waiting for the files before it. */
struct FinishedJob
{
    bool isDone = false;
    juce::Result result = juce::Result::ok();
    std::vector<std::unique_ptr<OutputFile>> outputs; // complete, and not yet under their real names
};

juce::Result failWithFile (const juce::File& file, const juce::String& problem)
{
    return juce::Result::fail (file.getFullPathName() + ": " + problem);
}
} // namespace

int RenderCommand::run (const juce::StringArray& arguments)
{
    RenderOptions options;
    const CommandLine commandLine;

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

    if (result.wasOk())
        result = renderJobs (options, lengths);

    // The state is saved only with every file rendered.
    return result.wasOk() && stateFile.has_value() ? stateFile->commit() : result;
}

juce::Result RenderCommand::renderJobs (const RenderOptions& options, const std::vector<juce::int64>& lengths)
{
    const auto totalSamples =
        juce::jmax ((juce::int64) 1, std::accumulate (lengths.begin(), lengths.end(), (juce::int64) 0));
    ProgressBar progress (! options.quiet && ProgressBar::isStandardErrorATerminal());

    std::mutex mutex; // guards everything below but the two atomics
    juce::int64 samplesDone = 0;
    std::vector<FinishedJob> finished (options.jobs.size());
    size_t numSettled = 0;
    auto result = juce::Result::ok();
    std::atomic<size_t> nextJob { 0 };
    std::atomic<bool> stopped { false };

    // The files take their real names in the order of the jobs, so that a run ends with the files it would
    // have rendered one after another: each once all before it have, none after the first failure.
    const auto settleInOrder = [&]
    {
        for (; numSettled < finished.size() && finished[numSettled].isDone && result.wasOk(); ++numSettled)
        {
            auto& job = finished[numSettled];

            for (const auto& output : job.outputs)
                if (job.result.wasOk())
                    job.result = output->commit();

            job.outputs.clear();
            result = job.result;
        }
    };

    // Each worker takes the next file until none is left or one has failed: the files after it would be
    // dropped.
    const auto work = [&]
    {
        for (auto i = nextJob++; i < options.jobs.size() && ! stopped; i = nextJob++)
        {
            juce::int64 reported = 0;
            const auto onProgress = [&] (juce::int64 samplesDoneInJob)
            {
                const std::scoped_lock lock (mutex);
                samplesDone += samplesDoneInJob - reported;
                reported = samplesDoneInJob;
                progress.update ((double) samplesDone / (double) totalSamples);
            };

            FinishedJob job;
            job.result = render (options.jobs[i], options, onProgress, job.outputs);
            job.isDone = true;

            const std::scoped_lock lock (mutex);
            finished[i] = std::move (job);
            settleInOrder();

            if (finished[i].result.failed() || result.failed())
                stopped = true;
        }
    };

    // The calling thread is one of the workers.
    std::vector<std::thread> helpers;
    const auto numWorkers = juce::jmin ((size_t) juce::jmax (1, options.parallelJobs), options.jobs.size());

    for (size_t i = 1; i < numWorkers; ++i)
        helpers.emplace_back (work);

    work();

    for (auto& helper : helpers)
        helper.join();

    return result;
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

juce::Result RenderCommand::writeState (const RenderOptions& options, OutputFile& stateFile)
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
                                    const ProgressCallback& onProgress,
                                    std::vector<std::unique_ptr<OutputFile>>& outputs)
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

    return result;
}

juce::Result RenderCommand::renderAudio (VacilloAudioProcessor& processor, juce::AudioFormatReader& source,
                                         const RenderJob& job, const RenderOptions& options, OutputFile& audioFile,
                                         ModulationEnvelope* envelope, const ProgressCallback& onProgress)
{
    if (const auto opened = audioFile.open(); opened.failed())
        return opened;

    auto stream = audioFile.createStream();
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

    const auto rendered = renderer.render (source, *writer, envelope);
    writer.reset(); // completes the file: the last flush, the header rewrite, the encoder's last frames
    const auto closed = audioFile.close();

    // A write that failed says why in the system's words, which tell more than where the render stopped.
    if (closed.failed())
        return closed;

    return rendered.failed() ? failWithFile (job.output, rendered.getErrorMessage()) : rendered;
}

juce::Result RenderCommand::writePlot (const ModulationEnvelope& envelope, OutputFile& plotFile)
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
