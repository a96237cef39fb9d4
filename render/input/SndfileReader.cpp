#include "SndfileReader.h"

#include "ContainerLayout.h"
#include "OggLayout.h"

#include <climits>
#include <mutex>

namespace
{
constexpr int framesPerRead = 4096;

/** What a container's own chunks show to be wrong with a file the library refused with no reason of its own
    but an internal error: its rate, or more than one audio chunk. */
juce::String findWhatIsWrong (InputFile& input)
{
    ContainerLayout::Audio audio;

    if (ContainerLayout::findAudio (input, audio).failed())
        return {};

    if (audio.numAudioChunks > 1)
        return "it holds " + juce::String (audio.numAudioChunks) +
               " audio chunks, so which is its audio cannot be told";

    if (audio.sampleRate.has_value())
        if (const auto rate = InputReader::checkSampleRate (*audio.sampleRate); rate.failed())
            return rate.getErrorMessage();

    return {};
}

juce::String describeRefusal (InputFile& input, const InputTypes::Type* type, int error)
{
    if (input.getTotalLength() == 0)
        return "cannot read it as audio: the file is empty";

    if (type == nullptr)
        return "cannot read it as audio: it is none of the types read (" + InputTypes::describeAll() + ")";

    if (type->kind == InputTypes::Kind::ogg)
    {
        if (OggLayout::findCodec (input) == OggLayout::Codec::flac)
            return "cannot read this Ogg FLAC file: the renderer reads " + InputTypes::describeAll();

        // Its own pages may say what the library could not make of it.
        if (OggLayout::Stream stream; OggLayout::walk (input, stream).failed())
            return OggLayout::walk (input, stream).getErrorMessage();
    }

    // The library's internal errors ("SF_INFO struct incomplete") tell what it could not make of the header,
    // not what is wrong with the file; the container's own chunks may.
    if (error > SF_ERR_UNSUPPORTED_ENCODING)
        if (const auto wrong = findWhatIsWrong (input); wrong.isNotEmpty())
            return "cannot read this " + juce::String (type->name) + " file: " + wrong;

    // The library says "not recognised" both of foreign files and of known ones in an encoding it lacks.
    const juce::String reason =
        error == SF_ERR_UNRECOGNISED_FORMAT ? "its encoding is not supported" : sf_error_number (error);
    return "cannot read this " + juce::String (type->name) + " file: " + reason;
}

/** The bytes one frame takes in an encoding whose frames are all alike; 0 for block codecs. */
int getBytesPerFrame (const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return info.channels;
    case SF_FORMAT_PCM_16:
        return 2 * info.channels;
    case SF_FORMAT_PCM_24:
        return 3 * info.channels;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4 * info.channels;
    case SF_FORMAT_DOUBLE:
        return 8 * info.channels;
    default:
        return 0;
    }
}

/** The library's name for a type or an encoding, e.g. "WAV (Microsoft)" or "24 bit PCM". */
juce::String getLibraryFormatName (int part)
{
    SF_FORMAT_INFO formatInfo {};
    formatInfo.format = part;

    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof (formatInfo)) == 0 && formatInfo.name != nullptr)
        return formatInfo.name;

    return {};
}

/** The library's names for the file's type and encoding, e.g. "WAV (Microsoft) 24 bit PCM". */
juce::String describeFormat (int format)
{
    return (getLibraryFormatName (format & SF_FORMAT_TYPEMASK) + " " +
            getLibraryFormatName (format & SF_FORMAT_SUBMASK))
        .trim();
}

// libsndfile reads through the file's own InputFile, so that every error of the system is that file's.
InputFile& inputOf (void* user) { return *static_cast<InputFile*> (user); }

sf_count_t getLength (void* user) { return inputOf (user).getTotalLength(); }

sf_count_t seek (sf_count_t offset, int whence, void* user)
{
    auto& input = inputOf (user);
    const auto base = whence == SEEK_CUR ? input.getPosition() : whence == SEEK_END ? input.getTotalLength() : 0;
    return input.setPosition (base + offset) ? input.getPosition() : -1;
}

sf_count_t read (void* destination, sf_count_t count, void* user)
{
    return inputOf (user).read (destination, (int) juce::jmin (count, (sf_count_t) INT_MAX));
}

sf_count_t write (const void*, sf_count_t, void*) { return 0; }
sf_count_t tell (void* user) { return inputOf (user).getPosition(); }

SF_VIRTUAL_IO virtualInput { getLength, seek, read, write, tell };

/** libsndfile tells why an opening failed only through one error of the whole process; opening one file
    at a time keeps each file's reason its own. */
std::mutex openingLock;

SNDFILE* openWithLibrary (InputFile& input, SF_INFO& info, int& error)
{
    const std::scoped_lock lock (openingLock);
    auto* handle = sf_open_virtual (&virtualInput, SFM_READ, &info, &input);
    error = handle == nullptr ? sf_error (nullptr) : SF_ERR_NO_ERROR;
    return handle;
}
} // namespace

std::unique_ptr<InputReader> SndfileReader::open (std::unique_ptr<InputFile> opened, const InputTypes::Type* type,
                                                  const juce::File& sourceFile, juce::Result& result)
{
    SF_INFO info {};
    int error = SF_ERR_NO_ERROR;
    opened->setPosition (0);
    auto* handle = openWithLibrary (*opened, info, error);

    if (handle == nullptr)
    {
        const auto& readFailure = opened->getReadFailure();
        result = juce::Result::fail (readFailure.isNotEmpty() ? "cannot read it: " + readFailure
                                                              : describeRefusal (*opened, type, error));
        return nullptr;
    }

    // The library reads more types than the renderer checks (AU, VOC, raw headers and others).
    if (type == nullptr)
    {
        sf_close (handle);
        result = juce::Result::fail ("cannot read this " + getLibraryFormatName (info.format & SF_FORMAT_TYPEMASK) +
                                     " file: the renderer reads " + InputTypes::describeAll());
        return nullptr;
    }

    result = juce::Result::ok();
    return std::unique_ptr<InputReader> (new SndfileReader (std::move (opened), *type, handle, info, sourceFile));
}

SndfileReader::SndfileReader (std::unique_ptr<InputFile> opened, const InputTypes::Type& fileType, SNDFILE* file,
                              const SF_INFO& fileInfo, const juce::File& sourceFile)
    : InputReader (std::move (opened), sourceFile, describeFormat (fileInfo.format)), type (fileType), handle (file),
      info (fileInfo), interleaved ((size_t) framesPerRead * (size_t) fileInfo.channels)
{
    sampleRate = info.samplerate;
    numChannels = (unsigned int) info.channels;
    lengthInSamples = info.frames;
}

SndfileReader::~SndfileReader() { sf_close (handle); }

juce::Result SndfileReader::checkWhole()
{
    if (type.wholeness == InputTypes::Wholeness::byPages)
        if (const auto whole = checkOgg(); whole.failed())
            return whole;

    // A stream written to a pipe leaves its length out of the header, and so does a cut one.
    if (lengthInSamples == SF_COUNT_MAX)
        return juce::Result::fail ("its header gives no length, so whether it is whole cannot be told");

    if (type.wholeness == InputTypes::Wholeness::byChunks)
        if (const auto whole = checkContainer(); whole.failed())
            return whole;

    // The decoder shows how much arrived: a compressed stream's header gives the length the encoder wrote,
    // and the decoder stops at a cut or at a damaged frame alike. Some decoders cannot seek (GSM 6.10): for
    // them the count of frames decoded from the start tells.
    if (lengthInSamples > 0 && readFrames (lengthInSamples - 1, 1) < 1)
        if (const auto decoded = countFramesDecoded(); decoded < lengthInSamples)
            return juce::Result::fail (describeDecoderStop (decoded));

    if (decoderError.isNotEmpty())
        return juce::Result::fail (decoderError);

    return juce::Result::ok();
}

juce::Result SndfileReader::checkOgg()
{
    // One logical stream, whole, page by page; its length is the position its last page gives.
    OggLayout::Stream stream;
    const auto walked = lookAside ([&stream] (InputFile& file) { return OggLayout::walk (file, stream); });

    if (walked.failed())
        return walked;

    // The library measures a stream by what it can decode, which a damaged page in the middle shortens. An Opus
    // stream counts at 48 kHz, after the frames its decoder drops. No stream is thousands of years long.
    constexpr juce::int64 longestStream = (juce::int64) 1 << 48;
    auto announced = stream.endGranule;

    if (announced > longestStream)
        return juce::Result::fail ("damaged: its last page gives an impossible length (" + juce::String (announced) +
                                   " frames)");

    if (stream.codec == OggLayout::Codec::opus)
    {
        // Split, so that no product overflows whatever number the page holds.
        constexpr juce::int64 opusRate = 48000;
        const auto frames48k = juce::jmax ((juce::int64) 0, announced - stream.opusPreSkip);
        announced = frames48k / opusRate * info.samplerate + frames48k % opusRate * info.samplerate / opusRate;
    }

    // Bytes after the last page (a tag) keep the library from finding the length; the decoder then counts.
    const auto decodable = info.frames == SF_COUNT_MAX ? countFramesDecoded() : info.frames;

    if (decodable < announced)
        return juce::Result::fail ("cut short or damaged: its last page announces " + juce::String (announced) +
                                   " frames, the decoder reads " + juce::String (decodable));

    if (info.frames == SF_COUNT_MAX)
        lengthInSamples = announced;

    return juce::Result::ok();
}

juce::Result SndfileReader::checkContainer()
{
    ContainerLayout::Audio audio;
    const auto placed = lookAside ([&audio] (InputFile& file) { return ContainerLayout::findAudio (file, audio); });

    if (placed.failed())
        return juce::Result::fail ("cannot tell whether it is whole: " + placed.getErrorMessage());

    statedSampleRate = audio.sampleRate;

    if (audio.numAudioChunks > 1)
        return juce::Result::fail ("it holds " + juce::String (audio.numAudioChunks) +
                                   " audio chunks, so which is its audio cannot be told");

    if (audio.announcedBytes == ContainerLayout::unknownSize)
        return juce::Result::ok();

    // A size of nothing, with bytes after it that are not chunks, is what some recorders leave when they stop
    // before filling it in: what follows may be audio, whole or not, which the library would not read.
    const auto bytesHeld = juce::jmax ((juce::int64) 0, inputFile->getTotalLength() - audio.start);

    if (audio.announcedBytes == 0)
    {
        if (bytesHeld > 0 && ! audio.onlyChunksFollow)
            return juce::Result::fail ("its header announces no audio, yet " + juce::String (bytesHeld) +
                                       " bytes follow it, so whether they are whole cannot be told");

        lengthInSamples = 0;
        return juce::Result::ok();
    }

    if (bytesHeld < audio.announcedBytes)
        return describeCut (audio, bytesHeld);

    // The decoder must read the audio chunk the walk placed, from its first byte: a header whose metadata
    // misleads the library (a cue chunk that counts more points than it holds) starts it elsewhere.
    if (const auto decoderStart = findDecoderStart(); decoderStart >= 0 && decoderStart != audio.start)
        return juce::Result::fail ("its header and its audio chunk disagree: the audio starts at byte " +
                                   juce::String (audio.start) + ", the decoder reads from byte " +
                                   juce::String (decoderStart));

    // The frames the chunk holds, which AIFF states besides in any encoding; in a block codec, the frames the
    // header states, whose last block the encoder filled out.
    const bool isAiff = type.kind == InputTypes::Kind::aiff || type.kind == InputTypes::Kind::aiffC;
    const auto stated = isAiff || audio.bytesPerFrame == 0 ? audio.statedFrames : std::nullopt;
    auto frames = info.frames;

    if (audio.bytesPerFrame > 0)
    {
        const auto framesInChunk = audio.announcedBytes / audio.bytesPerFrame;

        if (stated.has_value() && *stated > framesInChunk)
            return juce::Result::fail (describeShortfall (*stated, framesInChunk));

        frames = stated.value_or (framesInChunk);
    }
    else if (stated.has_value())
    {
        // The encoder filled out the last block: the decoder finds less than a block more than the header
        // states. libsndfile's IMA ADPCM counts each channel's frames apart (half in stereo), a writer's mistake
        // rather than damage, so there the decoder's count stands. Any other count disagrees with the audio.
        const auto block = juce::jmax ((juce::int64) 1, audio.framesPerBlock);
        const auto fillsLastBlocks = [this, block] (juce::int64 count, juce::int64 blocks)
        { return count <= info.frames && info.frames - count < block * blocks; };

        if (fillsLastBlocks (*stated, 1))
            frames = *stated;
        else if (! (info.channels > 1 && fillsLastBlocks (*stated * info.channels, info.channels)))
            return juce::Result::fail (describeDisagreement (*stated));
    }

    if (info.frames < frames)
        return juce::Result::fail (describeDisagreement (frames));

    // The audio ends where its chunk says, whatever follows it: the library may read on into the chunks
    // after it when it cannot make sense of them.
    lengthInSamples = frames;
    return juce::Result::ok();
}

juce::Result SndfileReader::describeCut (const ContainerLayout::Audio& audio, juce::int64 bytesHeld) const
{
    const auto bytesPerFrame = getBytesPerFrame (info);

    if (bytesPerFrame > 0)
        return juce::Result::fail (describeShortfall (audio.announcedBytes / bytesPerFrame, info.frames));

    return juce::Result::fail ("cut short: its header announces " + juce::String (audio.announcedBytes - bytesHeld) +
                               " more bytes of audio than the file holds, which has " + juce::String (info.frames) +
                               " frames");
}

juce::int64 SndfileReader::findDecoderStart()
{
    // The library goes to its first frame at the byte it takes the audio to start at.
    inputFile->takeFirstPositionAsked();
    position = sf_seek (handle, 0, SEEK_SET) == 0 ? 0 : -1;
    return inputFile->takeFirstPositionAsked();
}

juce::int64 SndfileReader::countFramesDecoded()
{
    // A decoder that failed to seek may not seek again, so the count comes from a decoder of its own, which
    // reads the file from its start.
    return lookAside (
        [] (InputFile& file)
        {
            SF_INFO fresh {};
            int error = SF_ERR_NO_ERROR;
            file.setPosition (0);
            auto* counter = openWithLibrary (file, fresh, error);

            if (counter == nullptr)
                return (juce::int64) 0;

            std::vector<float> frames ((size_t) framesPerRead * (size_t) fresh.channels);
            juce::int64 count = 0;

            for (sf_count_t got = framesPerRead; got == framesPerRead; count += got)
                got = juce::jmax ((sf_count_t) 0, sf_readf_float (counter, frames.data(), framesPerRead));

            sf_close (counter);
            return count;
        });
}

int SndfileReader::readFrames (juce::int64 start, int numFrames)
{
    if (start != position && sf_seek (handle, start, SEEK_SET) != start)
    {
        position = -1; // unknown: the next read seeks again
        return 0;
    }

    const auto got = (int) sf_readf_float (handle, interleaved.data(), numFrames);
    position = start + got;

    // A decoder that met a damaged frame says so on this read only (FLAC's lost sync, a frame's checksum),
    // and goes on with silence in its place.
    if (sf_error (handle) != SF_ERR_NO_ERROR && decoderError.isEmpty())
        decoderError = "damaged at frame " + juce::String (start) + " or after it: " +
                       juce::String (sf_strerror (handle)).fromLastOccurrenceOf ("Error : ", false, false);

    return got;
}

bool SndfileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    for (int done = 0; done < numSamples;)
    {
        const auto wanted = juce::jmin (framesPerRead, numSamples - done);
        const auto got = juce::jmax (0, readFrames (startSampleInFile + done, wanted));

        for (int c = 0; c < numDestChannels; ++c)
            if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                for (int i = 0; i < got; ++i)
                    dest[startOffsetInDestBuffer + done + i] = interleaved[(size_t) (i * info.channels + c)];

        done += got;

        if (decoderError.isNotEmpty())
        {
            setProblem (decoderError);
            return false;
        }

        if (got < wanted)
        {
            // The decoder stopped before the announced end: no silence stands in for what is missing. A
            // failing disk says so in its own words.
            const auto& readFailure = inputFile->getReadFailure();
            setProblem (readFailure.isNotEmpty() ? "cannot read it: " + readFailure
                                                 : describeDecoderStop (startSampleInFile + done));
            return false;
        }
    }

    return true;
}

juce::String SndfileReader::describeDisagreement (juce::int64 framesAnnounced) const
{
    return "its header and its audio chunk disagree: the header announces " + juce::String (framesAnnounced) +
           " frames, the decoder finds " + juce::String (info.frames);
}

juce::String SndfileReader::describeShortfall (juce::int64 framesAnnounced, juce::int64 framesHeld) const
{
    return "cut short: its header announces " + juce::String (framesAnnounced) + " frames, the file holds " +
           juce::String (framesHeld);
}

juce::String SndfileReader::describeDecoderStop (juce::int64 framesRead) const
{
    // An Ogg stream's length is the position its last page gives.
    const juce::String announcer = type.wholeness == InputTypes::Wholeness::byPages ? "its last page" : "its header";
    return "cut short or damaged: " + announcer + " announces " + juce::String (lengthInSamples) +
           " frames, the decoder reads " + juce::String (framesRead);
}
