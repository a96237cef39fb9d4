#include "RenderCommand.h"

#include "ProgressBar.h"
#include "Renderer.h"
#include "commandline/CommandLine.h"
#include "input/DemoSignalReader.h"
#include "input/InputReader.h"
#include "output/OutputFile.h"
#include "output/OutputFormat.h"
#include "plot/ModulationPlot.h"

#include "plugin/state/StateLoader.h"

#include "ExitStatus.h"
#include "QuitSignals.h"
#include "StandardAnswer.h"

#include <iostream>
#include <mutex>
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
        return fail (parsed, ExitStatus::wrongUsage);

    if (options.showHelp)
        return answerOnStandardOutput ("vacillo-render", commandLine.getHelp().toStdString());

    if (options.showVersion)
        return answerOnStandardOutput ("vacillo-render", "vacillo-render " JucePlugin_VersionString "\n");

    QuitSignals::catchThem (false);
    const auto rendered = renderAll (options);

    if (const auto signal = QuitSignals::getSignal(); signal != 0)
        return stopBySignal (signal);

    return rendered.failed() ? fail (rendered, ExitStatus::failure) : ExitStatus::success;
}

juce::Result RenderCommand::renderAll (RenderOptions& options)
{
    // Everything is checked before anything is written: that the outputs can be written, that every input is
    // whole, that the state loads into the processor every job starts from. One input is open at a time,
    // however many there are.
    auto result = checkOutputs (options);

    for (size_t i = 0; i < options.jobs.size() && result.wasOk() && ! QuitSignals::wasRequested(); ++i)
        result = checkInput (options.jobs[i]);

    VacilloAudioProcessor settings;
    State state;

    if (result.wasOk() && options.stateToLoad.has_value())
        result = readState (*options.stateToLoad, settings, state);

    if (result.failed())
        return result;

    setUpProcessor (settings, options, state);
    std::optional<OutputFile> stateFile;

    if (options.stateToSave.has_value())
    {
        juce::MemoryBlock saved;
        settings.getStateInformation (saved);
        result = stateFile.emplace (*options.stateToSave).write (saved);
    }

    if (result.wasOk())
        result = renderJobs (options, state);

    // The state is saved only with every file rendered.
    return result.wasOk() && stateFile.has_value() ? stateFile->commit() : result;
}

juce::Result RenderCommand::checkOutputs (const RenderOptions& options)
{
    std::vector<juce::File> written;

    for (const auto& job : options.jobs)
        written.push_back (job.output);

    for (const auto& file : { options.plot, options.stateToSave })
        if (file.has_value())
            written.push_back (*file);

    for (const auto& file : written)
        if (const auto writable = OutputFile::checkTarget (file); writable.failed())
            return writable;

    return juce::Result::ok();
}

juce::Result RenderCommand::checkInput (RenderJob& job)
{
    if (! job.input.has_value())
    {
        const DemoSignalReader demo;
        job.length = demo.lengthInSamples;
        job.numChannels = (int) demo.numChannels;
        return juce::Result::ok();
    }

    const auto& file = *job.input;
    auto opened = juce::Result::ok();
    const auto source = InputReader::open (file, opened);

    if (source == nullptr)
        return failWithFile (file, opened.getErrorMessage());

    if (source->numChannels != 1 && source->numChannels != 2)
        return failWithFile (file, "has " + juce::String (source->numChannels) +
                                       " channels; only mono and stereo files can be rendered");

    job.stamp = source->getStamp();
    job.length = source->lengthInSamples;
    job.numChannels = (int) source->numChannels;
    return job.format->checkLength (job.output, job.numChannels, job.bitsPerSample, job.length);
}

juce::Result RenderCommand::readState (const juce::File& file, VacilloAudioProcessor& processor, State& state)
{
    InputFile input;
    juce::MemoryBlock block;

    if (const auto opened = input.open (file); opened.failed())
        return failWithFile (file, "cannot read it: " + opened.getErrorMessage());

    // At most the limit and a byte, from whatever the file is: a pipe or a device tells no size beforehand.
    input.setReadLimit (largestStateFileBytes + 1);
    char piece[16384];

    for (int got; (got = input.read (piece, (int) sizeof (piece))) > 0;)
    {
        block.append (piece, (size_t) got);

        if ((juce::int64) block.getSize() > largestStateFileBytes)
            return failWithFile (file, "too large to be a saved Vacillo state");
    }

    if (input.getReadFailure().isNotEmpty())
        return failWithFile (file, "cannot read it: " + input.getReadFailure());

    // The same loader as the plug-in's, which a host calls without asking why a block was refused.
    if (const auto parsed =
            StateLoader (processor.parameterTree).parse (block.getData(), (int) block.getSize(), state.emplace());
        parsed.failed())
        return failWithFile (file, parsed.getErrorMessage());

    return juce::Result::ok();
}

juce::Result RenderCommand::renderJobs (const RenderOptions& options, const State& state)
{
    juce::int64 totalSamples = 1;

    for (const auto& job : options.jobs)
        totalSamples += job.length;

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
        for (; numSettled < finished.size() && finished[numSettled].isDone && result.wasOk() &&
               ! QuitSignals::wasRequested();
             ++numSettled)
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
        for (auto i = nextJob++; i < options.jobs.size() && ! stopped && ! QuitSignals::wasRequested(); i = nextJob++)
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
            job.result = render (options.jobs[i], options, state, onProgress, job.outputs);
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

    // Only a signal leaves files unrendered without a failure; the run ends by it.
    return result.wasOk() && numSettled < finished.size() ? juce::Result::fail ("stopped") : result;
}

juce::Result RenderCommand::render (const RenderJob& job, const RenderOptions& options, const State& state,
                                    const ProgressCallback& onProgress,
                                    std::vector<std::unique_ptr<OutputFile>>& outputs)
{
    // A processor of its own, so that each file sounds as it would rendered alone.
    VacilloAudioProcessor processor;
    std::unique_ptr<SourceReader> source;

    if (const auto opened = openSource (job, source); opened.failed())
        return opened;

    setUpProcessor (processor, options, state);
    std::optional<ModulationEnvelope> envelope;

    if (options.plot.has_value())
        envelope.emplace (job.numChannels, job.length, ModulationPlot::getDataWidth(), source->sampleRate);

    outputs.push_back (std::make_unique<OutputFile> (job.output));
    auto result = renderAudio (processor, *source, job, options, *outputs.back(),
                               envelope.has_value() ? &*envelope : nullptr, onProgress);

    if (result.wasOk() && envelope.has_value())
    {
        outputs.push_back (std::make_unique<OutputFile> (*options.plot));
        result = writePlot (*envelope, *outputs.back());
    }

    return result;
}

juce::Result RenderCommand::renderAudio (VacilloAudioProcessor& processor, SourceReader& source, const RenderJob& job,
                                         const RenderOptions& options, OutputFile& audioFile,
                                         ModulationEnvelope* envelope, const ProgressCallback& onProgress)
{
    if (const auto opened = audioFile.open(); opened.failed())
        return opened;

    auto stream = audioFile.createStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (job.format->create()->createWriterFor (
        stream.get(), source.sampleRate, source.numChannels, job.bitsPerSample, {}, flacCompressionLevel));

    if (writer == nullptr)
        return failWithFile (job.output, "cannot write " + juce::String (source.numChannels) + " channels at " +
                                             juce::String ((juce::int64) source.sampleRate) + " Hz in this format");

    stream.release(); // the writer owns it now

    Renderer renderer (processor, options.blockSize);
    renderer.onProgress = onProgress;
    renderer.destinationName = job.output.getFullPathName();
    renderer.shouldStop = [] { return QuitSignals::wasRequested(); };

    if (options.dither)
        renderer.ditherSeed = options.seed;

    const auto rendered = renderer.render (source, *writer, envelope);
    writer.reset(); // completes the file: the last flush, the header rewrite, the encoder's last frames
    const auto closed = audioFile.close();

    // A write that failed says why in the system's words, which tell more than where the render stopped.
    return closed.failed() ? closed : rendered;
}

juce::Result RenderCommand::writePlot (const ModulationEnvelope& envelope, OutputFile& plotFile)
{
    const auto png = ModulationPlot::encodePng (ModulationPlot (envelope).draw());

    if (png.isEmpty())
        return failWithFile (plotFile.getTarget(), "cannot encode the picture");

    return plotFile.write (png);
}

juce::Result RenderCommand::openSource (const RenderJob& job, std::unique_ptr<SourceReader>& source)
{
    if (! job.input.has_value())
    {
        source = std::make_unique<DemoSignalReader>();
        return juce::Result::ok();
    }

    // Checked before the run began; opened again only to read it.
    auto opened = juce::Result::ok();
    source = InputReader::reopen (*job.input, job.stamp, job.length, opened);
    return source != nullptr ? opened : failWithFile (*job.input, opened.getErrorMessage());
}

void RenderCommand::setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options, const State& state)
{
    if (state.has_value())
        processor.parameterTree.replaceState (state->createCopy());

    // As a host sets a parameter, so the framework snaps the value to the control's steps.
    for (const auto& [id, value] : options.parameterValues)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setRandomSeed (options.seed);
}

int RenderCommand::fail (const juce::Result& result, int status)
{
    std::cerr << "vacillo-render: " << result.getErrorMessage() << std::endl;
    return status;
}

int RenderCommand::stopBySignal (int signal)
{
    std::cerr << "vacillo-render: stopped by " << QuitSignals::getName (signal)
              << "; the files finished before are kept, nothing else is written" << std::endl;
    return ExitStatus::forSignal (signal);
}
