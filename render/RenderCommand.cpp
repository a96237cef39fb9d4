#include "RenderCommand.h"

#include "CommandLine.h"
#include "DemoSignalReader.h"
#include "InputReader.h"
#include "ModulationPlot.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "ProgressBar.h"
#include "Renderer.h"

#include "plugin/StateLoader.h"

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

juce::Result RenderCommand::renderAll (const RenderOptions& options)
{
    // Everything is checked before anything is written: that the outputs can be written, that every input is
    // whole, that the state and the options load into the processor every job starts from.
    Sources sources;
    VacilloAudioProcessor settings;
    auto result = checkOutputs (options);

    if (result.wasOk())
        result = checkInputs (options, sources);

    if (result.wasOk() && options.stateToLoad.has_value())
        result = readState (*options.stateToLoad, sources.state.emplace());

    if (result.wasOk())
        result = setUpProcessor (settings, options, sources);

    std::optional<OutputFile> stateFile;

    if (result.wasOk() && options.stateToSave.has_value())
    {
        juce::MemoryBlock state;
        settings.getStateInformation (state);
        result = stateFile.emplace (*options.stateToSave).write (state);
    }

    if (result.wasOk())
        result = renderJobs (options, sources);

    // The state is saved only with every file rendered, and nothing more after a signal to stop.
    if (result.failed() || ! stateFile.has_value() || QuitSignals::wasRequested())
        return result;

    return stateFile->commit();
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

juce::Result RenderCommand::checkInputs (const RenderOptions& options, Sources& sources)
{
    // One input open at a time, however many there are.
    for (const auto& job : options.jobs)
    {
        if (QuitSignals::wasRequested())
            return juce::Result::fail ("stopped");

        if (const auto checked = checkInput (job, sources.inputs.emplace_back()); checked.failed())
            return checked;
    }

    return juce::Result::ok();
}

juce::Result RenderCommand::checkInput (const RenderJob& job, CheckedInput& checked)
{
    if (! job.input.has_value())
    {
        checked.length = DemoSignalReader().lengthInSamples;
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

    if (const auto fits = OutputFormat::checkLength (job.output, (int) source->numChannels, job.bitsPerSample,
                                                     source->lengthInSamples);
        fits.failed())
        return fits;

    checked = { source->getStamp(), source->lengthInSamples };
    return juce::Result::ok();
}

juce::Result RenderCommand::readState (const juce::File& file, juce::MemoryBlock& state)
{
    InputFile input;

    if (const auto opened = input.open (file); opened.failed())
        return failWithFile (file, "cannot read it: " + opened.getErrorMessage());

    // At most the limit and a byte, from whatever the file is: a pipe or a device tells no size beforehand.
    input.setReadLimit (largestStateFileBytes + 1);
    char piece[16384];

    for (int got; (got = input.read (piece, (int) sizeof (piece))) > 0;)
    {
        state.append (piece, (size_t) got);

        if ((juce::int64) state.getSize() > largestStateFileBytes)
            return failWithFile (file, "too large to be a saved Vacillo state");
    }

    if (input.getReadFailure().isNotEmpty())
        return failWithFile (file, "cannot read it: " + input.getReadFailure());

    return juce::Result::ok();
}

juce::Result RenderCommand::renderJobs (const RenderOptions& options, const Sources& sources)
{
    juce::int64 totalSamples = 1;

    for (const auto& input : sources.inputs)
        totalSamples += input.length;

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
            job.result = render (options.jobs[i], sources.inputs[i], options, sources, onProgress, job.outputs);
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

juce::Result RenderCommand::render (const RenderJob& job, const CheckedInput& input, const RenderOptions& options,
                                    const Sources& sources, const ProgressCallback& onProgress,
                                    std::vector<std::unique_ptr<OutputFile>>& outputs)
{
    // A processor of its own, so that each file sounds as it would rendered alone.
    VacilloAudioProcessor processor;
    std::unique_ptr<juce::AudioFormatReader> source;
    auto result = openSource (job, input, source);

    if (result.wasOk())
        result = setUpProcessor (processor, options, sources);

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
    if (const auto* file = dynamic_cast<const InputReader*> (source.get()); file != nullptr && result.failed())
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
                                             juce::String ((juce::int64) source.sampleRate) + " Hz in this format");

    stream.release(); // the writer owns it now

    Renderer renderer (processor, options.blockSize);
    renderer.onProgress = onProgress;
    renderer.shouldStop = [] { return QuitSignals::wasRequested(); };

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

juce::Result RenderCommand::openSource (const RenderJob& job, const CheckedInput& input,
                                        std::unique_ptr<juce::AudioFormatReader>& source)
{
    if (! job.input.has_value())
    {
        source = std::make_unique<DemoSignalReader>();
        return juce::Result::ok();
    }

    // Checked before the run began; opened again only to read it.
    auto opened = juce::Result::ok();
    source = InputReader::reopen (*job.input, input.stamp, input.length, opened);
    return source != nullptr ? opened : failWithFile (*job.input, opened.getErrorMessage());
}

juce::Result RenderCommand::setUpProcessor (VacilloAudioProcessor& processor, const RenderOptions& options,
                                            const Sources& sources)
{
    // The same loader as the plug-in's, which a host calls without asking why a block was refused.
    if (const auto& state = sources.state; state.has_value())
        if (const auto loaded = StateLoader (processor.parameterTree).load (state->getData(), (int) state->getSize());
            loaded.failed())
            return failWithFile (*options.stateToLoad, loaded.getErrorMessage());

    // As a host sets a parameter, so the framework snaps the value to the control's steps.
    for (const auto& [id, value] : options.parameterValues)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setRandomSeed (options.seed);
    return juce::Result::ok();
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
