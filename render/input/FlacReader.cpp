#include "FlacReader.h"

#include <climits>
#include <cstring>

namespace
{
FlacReader& readerOf (void* client) { return *static_cast<FlacReader*> (client); }

juce::String describe (FLAC__StreamDecoderErrorStatus status)
{
    // Newer versions of the library add statuses; any other is a frame it cannot read.
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)
        return "the decoder lost the stream's sync";
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER)
        return "a frame's header is damaged";
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
        return "a frame fails its checksum";

    return "a frame the decoder cannot read";
}
} // namespace

std::unique_ptr<InputReader> FlacReader::open (std::unique_ptr<InputFile> opened, const juce::File& sourceFile,
                                               juce::Result& result)
{
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
    {
        result = juce::Result::fail ("cannot read this FLAC file: out of memory");
        return nullptr;
    }

    std::unique_ptr<FlacReader> reader (new FlacReader (std::move (opened), sourceFile, decoder));
    reader->inputFile->setPosition (0);
    FLAC__stream_decoder_set_md5_checking (decoder, true);

    if (FLAC__stream_decoder_init_stream (decoder, readBytes, seekTo, tell, getLength, isAtEnd, takeFrame, takeMetadata,
                                          noteError, reader.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! reader->hasStreamInfo)
    {
        const auto& readFailure = reader->inputFile->getReadFailure();
        result = juce::Result::fail (readFailure.isNotEmpty() ? "cannot read it: " + readFailure
                                                              : juce::String ("cannot read this FLAC file: its header "
                                                                              "is damaged or cut short"));
        return nullptr;
    }

    result = juce::Result::ok();
    return reader;
}

FlacReader::FlacReader (std::unique_ptr<InputFile> opened, const juce::File& sourceFile,
                        FLAC__StreamDecoder* flacDecoder)
    : InputReader (std::move (opened), sourceFile, "FLAC"), decoder (flacDecoder)
{
}

FlacReader::~FlacReader()
{
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
}

juce::Result FlacReader::checkWhole()
{
    // A stream written to a pipe leaves its length out of the header, and so does a cut one. An encoder that
    // finished an empty stream signs it with the MD5 of nothing, which one writing to a pipe cannot go back to.
    if (announcedFrames == 0)
    {
        if (isSignedEmpty && ! decodeFrame() && damage.isEmpty())
            return juce::Result::ok();

        return juce::Result::fail ("its header gives no length, so whether it is whole cannot be told");
    }

    // The decoder must reach the last frame announced: a cut stream stops before it, a damaged frame in its
    // way is reported.
    isInOrder = false;

    if (! FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) (announcedFrames - 1)) || frameLength < 1 ||
        frameStart != announcedFrames - 1)
        return juce::Result::fail ("cut short or damaged: its header announces " + juce::String (announcedFrames) +
                                   " frames, the decoder reads " + juce::String (countFramesDecodable()));

    return damage.isNotEmpty() ? juce::Result::fail (damage) : juce::Result::ok();
}

juce::int64 FlacReader::countFramesDecodable()
{
    // A decoder that failed to seek may not be in a state to go on, so it starts over from the stream's start
    // and counts the frames it decodes in order, up to the first damage.
    if (! FLAC__stream_decoder_reset (decoder))
        return 0;

    damage.clear();
    frameStart = nextFrameStart = 0;
    frameLength = 0;
    lastFrameEnd = 0;
    isInOrder = true;
    juce::int64 count = 0;

    while (decodeFrame() && damage.isEmpty())
        count += frameLength;

    return count;
}

bool FlacReader::decodeFrame()
{
    frameLength = 0;

    while (frameLength == 0 && damage.isEmpty())
    {
        if (! FLAC__stream_decoder_process_single (decoder))
            return false;

        if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            return frameLength > 0;
    }

    return frameLength > 0;
}

bool FlacReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    for (int done = 0; done < numSamples;)
    {
        const auto wanted = startSampleInFile + done;

        // Frames are decoded in order from the start, as the render reads them; a seek ends the checks that
        // need the whole stream in order.
        if (wanted < frameStart || wanted >= frameStart + frameLength)
        {
            const bool isNext = wanted == frameStart + frameLength;

            if (! isNext)
                isInOrder = false;

            if (! (isNext ? decodeFrame() : FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) wanted)))
            {
                const auto& readFailure = inputFile->getReadFailure();
                setProblem (damage.isNotEmpty() ? damage
                            : readFailure.isNotEmpty()
                                ? "cannot read it: " + readFailure
                                : "cut short or damaged: its header announces " + juce::String (announcedFrames) +
                                      " frames, the decoder reads " + juce::String (nextFrameStart));
                return false;
            }
        }

        if (damage.isNotEmpty())
        {
            setProblem (damage);
            return false;
        }

        const auto offset = (int) (wanted - frameStart);
        const auto count = juce::jmin (numSamples - done, frameLength - offset);

        for (int c = 0; c < numDestChannels; ++c)
            if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                for (int i = 0; i < count; ++i)
                    dest[startOffsetInDestBuffer + done + i] = frame[(size_t) ((offset + i) * (int) numChannels + c)];

        done += count;
    }

    // The last frame announced is read: the stream must end there, and match its signature.
    if (startSampleInFile + numSamples >= lengthInSamples && ! endChecked)
        return checkEnd();

    return true;
}

bool FlacReader::checkEnd()
{
    endChecked = true;

    if (decodeFrame())
    {
        setProblem ("its header announces " + juce::String (announcedFrames) +
                    " frames, and the stream holds more; it is damaged");
        return false;
    }

    if (damage.isNotEmpty())
    {
        setProblem (damage);
        return false;
    }

    // The decoder compares the signature once it has decoded the whole stream from its start.
    if (! FLAC__stream_decoder_finish (decoder) && isInOrder)
    {
        setProblem ("its audio does not match its MD5 signature; it is damaged");
        return false;
    }

    return true;
}

FLAC__StreamDecoderReadStatus FlacReader::readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                     void* client)
{
    auto& input = *readerOf (client).inputFile;
    *bytes = (size_t) input.read (buffer, (int) juce::jmin (*bytes, (size_t) INT_MAX));

    if (input.getReadFailure().isNotEmpty())
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;

    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacReader::seekTo (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    return readerOf (client).inputFile->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                           : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacReader::tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    *offset = (FLAC__uint64) readerOf (client).inputFile->getPosition();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacReader::getLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    *length = (FLAC__uint64) readerOf (client).inputFile->getTotalLength();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacReader::isAtEnd (const FLAC__StreamDecoder*, void* client)
{
    return readerOf (client).inputFile->isExhausted();
}

FLAC__StreamDecoderWriteStatus FlacReader::takeFrame (const FLAC__StreamDecoder* decoder, const FLAC__Frame* decoded,
                                                      const FLAC__int32* const channels[], void* client)
{
    auto& reader = readerOf (client);
    const auto& header = decoded->header;
    const auto start = (juce::int64) header.number.sample_number; // the decoder counts frames in samples
    const int length = (int) header.blocksize;

    // A frame numbered other than where the last one ended is one of another place of the stream: a frame is
    // missing before it, or it is one repeated. A seek, which takes up a frame where it lands, leaves the check
    // to a reading in order.
    if (start != reader.nextFrameStart && reader.isInOrder)
        reader.noteDamage ("damaged at frame " + juce::String (reader.nextFrameStart) +
                           ": a frame is missing or repeated there (the next one says it starts at frame " +
                           juce::String (start) + ")");

    // Where a frame is missing, the decoder makes one up, of silence, in its place: one that took none of the
    // stream's bytes.
    FLAC__uint64 frameEnd = 0;

    if (FLAC__stream_decoder_get_decode_position (decoder, &frameEnd) && frameEnd == reader.lastFrameEnd &&
        reader.isInOrder)
        reader.noteDamage ("damaged at frame " + juce::String (reader.frameStart) +
                           ": a frame is missing or repeated there (the decoder would put silence in its place)");

    reader.lastFrameEnd = frameEnd;

    const auto channelCount = (int) header.channels;

    if (channelCount != (int) reader.numChannels)
    {
        reader.noteDamage ("damaged at frame " + juce::String (start) + ": a frame has " + juce::String (channelCount) +
                           " channels where the header says " + juce::String (reader.numChannels));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // As libsndfile gives FLAC as floating point: each sample over the largest magnitude of its depth.
    const float scale = 1.0f / (float) (1u << (header.bits_per_sample - 1));
    reader.frame.resize ((size_t) (length * channelCount));

    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < length; ++i)
            reader.frame[(size_t) (i * channelCount + c)] = (float) channels[c][i] * scale;

    reader.frameStart = start;
    reader.frameLength = length;
    reader.nextFrameStart = start + length;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacReader::takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    auto& reader = readerOf (client);
    const auto& info = metadata->data.stream_info;
    reader.hasStreamInfo = true;
    reader.sampleRate = info.sample_rate;
    reader.numChannels = info.channels;
    reader.announcedFrames = (juce::int64) info.total_samples;
    reader.lengthInSamples = reader.announcedFrames;

    static constexpr FLAC__byte md5OfNothing[] = { 0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                                   0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e };
    reader.isSignedEmpty = std::memcmp (info.md5sum, md5OfNothing, sizeof (md5OfNothing)) == 0;
}

void FlacReader::noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    auto& reader = readerOf (client);
    reader.noteDamage ("damaged at frame " + juce::String (reader.nextFrameStart) +
                       " or after it: " + describe (status));
}

void FlacReader::noteDamage (const juce::String& reason)
{
    if (damage.isEmpty())
        damage = reason;
}
