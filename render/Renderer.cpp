#include "Renderer.h"

namespace
{
// The input is read and the output written this many samples at a time, or the next whole number of blocks:
// few enough calls that they cost nothing beside the processing, and buffers that stay in the cache. The
// files buffer far more than this on their own way to and from the system.
constexpr int samplesPerChunk = 8192;
} // namespace

Renderer::Renderer (VacilloAudioProcessor& processorToRun, int samplesPerBlock)
    : processor (processorToRun), blockSize (samplesPerBlock),
      chunkSize ((samplesPerChunk + samplesPerBlock - 1) / samplesPerBlock * samplesPerBlock),
      traceStorage ((size_t) (4 * samplesPerBlock))
{
    trace.delay[0] = traceStorage.data();
    trace.delay[1] = trace.delay[0] + blockSize;
    trace.gain[0] = trace.delay[1] + blockSize;
    trace.gain[1] = trace.gain[0] + blockSize;
    trace.capacity = blockSize;
}

juce::Result Renderer::render (SourceReader& source, juce::AudioFormatWriter& destination, ModulationEnvelope* envelope)
{
    const auto prepared = prepare (source, destination);

    if (prepared.failed())
        return prepared;

    processor.modulationTrace = envelope != nullptr ? &trace : nullptr;
    const auto result = processAll (source, destination, envelope);
    processor.modulationTrace = nullptr;
    processor.releaseResources();
    return result;
}

juce::Result Renderer::prepare (const juce::AudioFormatReader& source, const juce::AudioFormatWriter& destination)
{
    const int numChannels = (int) source.numChannels;
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    // Whether the effect takes the channels is the processor's to say, as a host would ask it.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the effect takes mono or stereo audio, not " + juce::String (numChannels) +
                                   " channels");

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (source.sampleRate, blockSize);
    processor.prepareToPlay (source.sampleRate, blockSize);
    chunk.setSize (numChannels, chunkSize);

    if (destination.isFloatingPoint())
        quantiser.reset();
    else
        quantiser.emplace (destination.getBitsPerSample(), ditherSeed, numChannels, chunkSize);

    return juce::Result::ok();
}

juce::Result Renderer::processAll (SourceReader& source, juce::AudioFormatWriter& destination,
                                   ModulationEnvelope* envelope)
{
    const auto length = source.lengthInSamples;

    for (juce::int64 start = 0; start < length; start += chunkSize)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) chunkSize, length - start);

        if (! source.read (&chunk, 0, numSamples, start, true, true))
            return juce::Result::fail (source.getProblem().isNotEmpty()
                                           ? source.getProblem()
                                           : "reading the input failed at sample " + juce::String (start));

        if (const auto processed = processChunk (numSamples, envelope); processed.failed())
            return processed;

        if (! write (destination, numSamples))
            return juce::Result::fail (destinationName + ": writing the output failed at sample " +
                                       juce::String (start));

        if (onProgress != nullptr)
            onProgress (start + numSamples);
    }

    return juce::Result::ok();
}

juce::Result Renderer::processChunk (int numSamples, ModulationEnvelope* envelope)
{
    for (int offset = 0; offset < numSamples; offset += blockSize)
    {
        if (shouldStop != nullptr && shouldStop())
            return juce::Result::fail ("stopped");

        // A view of the chunk's samples, as a host hands the processor its buffer.
        const auto count = juce::jmin (blockSize, numSamples - offset);
        juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), chunk.getNumChannels(), offset, count);
        processor.processBlock (block, midi);

        if (envelope != nullptr)
            envelope->add (trace, count);
    }

    return juce::Result::ok();
}

bool Renderer::write (juce::AudioFormatWriter& destination, int numSamples)
{
    // The framework's own float to integer conversion truncates, and takes scratch memory on every call.
    if (quantiser.has_value())
        return destination.write (const_cast<const int**> (quantiser->quantise (chunk, numSamples)), numSamples);

    return destination.writeFromAudioSampleBuffer (chunk, 0, numSamples);
}
